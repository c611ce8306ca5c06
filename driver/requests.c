// SPDX-License-Identifier: GPL-2.0
/*
 * requests.c - request variables: set by the write() records and the USB
 * entry points, consumed by the 10 ms loop thread in its fixed order.
 * They are plain integers; each has one writer at a time.
 */
#include "mechdrive.h"

int stop_flag;
int prepare_flag;
int prepared_flag;
int g_check_paper_flag;
int check_paper_height = CHECK_PAPER_HEIGHT_DEFAULT;
int move_to_gap_pos_align_flag;
int move_to_gap_pos_cut_and_align_flag;
int g_cmd_action_flag;
int g_cmd_fhu_direction;
int g_cmd_fhu_cutting;
int g_cmd_fhu_move_amount;
int shiftData;
int idData;
int set_id_bit_flag;
int g_iNewPenInstalled;
int g_iServicingMode;
int g_func_command;
int g_iLoadPosOffset;
int g_cut_mode;
int g_cut_pages = 1;
int paper_height;
int gap_width;
int g_label_gap_th;
int g_bmark_width;
int g_gap_threshold = GAP_THRESHOLD_DEFAULT;
int g_bStartRollChk;
int g_bBlackMarkAdc;
int g_pj_printing;
int g_pj_ready_to_endprint;
int g_iPausePrinting;
int g_iPauseReady;
int g_ariPrtSwath[PI_BUFFER_COUNT];
int g_iCollectSwath;
int g_tsrtemp[2];
unsigned long g_tick_count;
