/* SPDX-License-Identifier: GPL-2.0 */
/*
 * printer_info.h - what the mechanism driver and the print server share.
 *
 * The driver allocates a 256 MB DMA-coherent region at probe. Its first 1440
 * bytes are the block `printer_info`, mapped uncached into the print server
 * through /dev/enc-pwm (offset 0); the print buffers follow from offset
 * 0x8000 (mapped cached), and the motion capture area lies at 128 MB.
 *
 * This header also carries the command record codes that write() takes, the
 * print options of the print-buffer record and the ioctl numbers and blocks.
 * It is plain C for the kernel module and for C++ user space: all layouts are
 * little-endian packed structures whose offsets are checked at compile time.
 *
 * Nothing locks the block across the user/kernel boundary: each field has one
 * writer at a time, except the busy mask `print_selected`, whose bits the
 * print server sets and the driver clears with byte-wide atomic operations.
 */
#ifndef MECHDRIVE_PRINTER_INFO_H
#define MECHDRIVE_PRINTER_INFO_H

#ifdef __KERNEL__
#include <linux/types.h>
#include <linux/stddef.h>
#else
#include <stdint.h>
#include <stddef.h>
#endif

#ifdef __cplusplus
/* The build stops with the given message whenever a layout check below fails. C++ uses
   static_assert and C uses _Static_assert, and both are valid at file scope, so the kernel module
   and the C++ print server each reject a mismatched layout when they compile this header. */
#define PI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define PI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Packing gives every structure below an alignment of 1 and no padding. Sizes and offsets are
   therefore exactly the byte positions the checks at the end pin down, and a structure can be laid
   over any byte of a record, as the print options are at record byte 8. */
#define PI_PACKED __attribute__((packed))

#include "page_mode.h"              /* quality, resolution and nozzle mode bits */

/* ---- The region ---------------------------------------------------------- */

#define PI_REGION_SIZE          0x10000000u     /* 256 MB, DMA-coherent */
/* Worked sum of the members of struct printer_info: 16 + 12 + 51 + 1 + 12 + 184 + 232 + 64 + 540 +
   324 + 4 = 1440. */
#define PI_BLOCK_SIZE           1440u           /* printer_info at offset 0 */
/* buffer_table_init places slot n at the address of region byte n × PI_BUFFER_STRIDE + this
   offset, so every buffer starts 32 KB past its 8 MB boundary. */
#define PI_PRINT_AREA_OFFSET    0x8000u         /* print buffers from here */
/* Worked: 0x10000000 − 0x8000 = 0x0FFF8000 bytes. */
#define PI_PRINT_AREA_SIZE      (PI_REGION_SIZE - PI_PRINT_AREA_OFFSET)
/* Worked: slot 3 starts at region byte 3 × 0x800000 + 0x8000 = 0x1808000, which is 24 MB + 32 KB. */
#define PI_BUFFER_STRIDE        0x800000u       /* buffer n at 8 MB x n */
/* Sizes g_PrtQ and the kfifo of the print queue. DEFINE_KFIFO needs a power of two and eight is
   one, so print_q_put answers -ENOSPC for a ninth index while eight are still queued. */
#define PI_BUFFER_COUNT         8               /* buffers in use */
/* buffer_table_init fills all nine descriptors, one more than the queue holds. The last slot
   starts at 8 × 8 MB + 32 KB = 64 MB + 32 KB and ends at 72 MB + 32 KB, below the capture area at
   128 MB. */
#define PI_BUFFER_SLOTS         9               /* descriptors and USB headers */
/* The capture area spans 0x8000000 up to 0x804FFFF, which is PI_CAPTURE_SIZE (0x50000) bytes. */
#define PI_CAPTURE_OFFSET       0x8000000u      /* motion capture area (128 MB) */
#define PI_CAPTURE_AREAS        10
#define PI_CAPTURE_AREA_WORDS   8192            /* 32 KB per area */
/* Worked: 10 areas × 8192 words × 4 bytes = 327,680 bytes = 0x50000, as the assert near the end
   checks. */
#define PI_CAPTURE_SIZE         (PI_CAPTURE_AREAS * PI_CAPTURE_AREA_WORDS * 4)

/* Each string fits the 16-byte signature field together with its terminating zero, at 12 and 14
   characters. */
#define PI_SIGNATURE_DRIVER     "TAVOLIN TEST"
#define PI_SIGNATURE_SERVER     "TAVO ZYNQ TEST"

/* response_ready: what a read() of the device returns */
#define PI_RESPONSE_NONE        0
/* The three words at block offsets 16, 20 and 24 (cma_copy_p_addr, cma_copy_size and
   cma_copy_addr) are exactly these 12 bytes. */
#define PI_RESPONSE_CMA         1       /* CMA copy at block bytes 16..27 */
#define PI_RESPONSE_STORE       2       /* bytes wait in the answer store */

/* ---- QA block: mechanism tuning values, also kept in QA_FILE_PATH -------- */

#define QA_FILE_PATH            "/opt/prj/tavolinQA.bin"
/* Worked: 61 bytes of named fields, 79 general bytes and 11 motion words of 4 bytes each give 61 +
   79 + 44 = 184. */
#define QA_BLOCK_SIZE           184
/* qa_valid accepts the block only when qa_checksum equals this value, compared for equality alone.
   qa_defaults stores the same value, so a later init_print finds the default block valid as long
   as this field and fire1_pos stay unchanged. */
#define QA_CHECKSUM_VALID       0x55AA
/* Example: a block with the valid checksum but fire1_pos 650 fails qa_valid, and init_print
   replaces it with the defaults, whose fire1_pos is 823. */
#define QA_FIRE1_POS_MIN        700
/* qa[k] lies at qa_block byte 61 + k and at printer_info byte 153 + k. For example,
   QA_IDLE_TEMP_DELAY (45) is qa_block byte 106. */
#define QA_GENERAL_BYTES        79

/* general bytes qa[k] that the driver reads */
#define QA_DEBUG                0       /* qa[0]: debug switches */
#define QA_DEBUG_CMD            0x01    /* command and fire logs */
#define QA_DEBUG_PRINT          0x02    /* print-path logs */
#define QA_DEBUG_FEED           0x20
#define QA_DEBUG_MOTION         0x40
#define QA_FEED_LOG             1
/* park_mechanism reads this byte. A nonzero value closes the station with do_svc_close(1), and
   zero caps the pen with do_capping instead. */
#define QA_SVC_CLOSE_PARK       4
#define QA_PAPER_TYPE           6       /* 0 continuous, 1 gap labels, 2 black mark */
#define QA_FIRE_TEST_MODE       7
#define QA_FIRE_FOLLOWS_TEMP    9
#define QA_FAN_MODE             10
#define QA_PEN_REST_15          15
#define QA_TOP_MARGIN_HI        24
#define QA_TOP_MARGIN_LO        25
#define QA_DROP_LIMIT_LOG_ONLY  30
#define QA_FEEDCUT_HUNDREDS     34
#define QA_WATCH_COVER          38
#define QA_PEN_HOT              42
#define QA_PRINT_ENERGY         43
#define QA_PRINT_PULSE          44
/* checkPreparePrintCommand multiplies this byte by ten into g_temp_delay_count. A value of 3 gives
   30, and the largest byte gives 2550. */
#define QA_IDLE_TEMP_DELAY      45
#define QA_PAGE_WAIT            47
#define QA_HOT_PREPARE_MODE     50
/* checkPreparePrintCommand copies this byte and QA_PREPARE_PULSE into energyControl and
   firePulseWidth just before the prepare spit, overwriting whatever values those two fields held. */
#define QA_PREPARE_ENERGY       51
#define QA_PREPARE_PULSE        52
#define QA_FEED_WAIT_STEP       53
#define QA_UNWEIGHTED_DROPS     57
#define QA_SWATH_REST           59
#define QA_REST_TRIGGER         60
#define QA_SWATH_LEAD           64
#define QA_ALWAYS_HOT           68
#define QA_WAIT_FIRST_PAGE      69
#define QA_IGNORE_NEW_PEN       74

#define PAPER_CONTINUOUS        0
#define PAPER_GAP_LABEL         1
#define PAPER_BLACK_MARK        2

/* The QA record length is 8 header bytes plus this 184-byte block, as the last assert checks. In
   the shared block it sits at offset 92, so each of its fields lies at 92 plus its offset here. */
struct qa_block {
	uint16_t load_pos;              /* 0 */
	uint16_t cut_pos;               /* 2 */
	uint16_t fire1_pos;             /* 4 */
	uint16_t fire2_pos;             /* 6 */
	uint16_t speedPRU;              /* 8 */
	uint16_t fhuMoveStep;           /* 10 */
	uint8_t  dpi_mode;              /* 12 */
	uint8_t  hi_nozzle_en;
	uint8_t  lo_nozzle_en;
	uint8_t  nozzle_mode;
	uint8_t  adjustTSR;             /* 16 */
	uint8_t  firePulseWidth;
	uint8_t  energyControl;
	uint8_t  asicMode;
	uint16_t fhuSpeed;              /* 20 */
	uint16_t fhuStartSpeed;         /* 22 */
	uint8_t  fhuAccel;              /* 24 */
	uint8_t  fhuCurrentMode;
	uint8_t  fhuCurrent1;
	uint8_t  fhuCurrent2;
	uint8_t  fhuHoldCurrent;        /* 28 */
	uint8_t  fhuBackrashOffset;
	uint8_t  checkRemoveErr;
	uint8_t  stopHoldMode;
	uint8_t  svcSpeed;              /* 32 */
	uint8_t  svcStartSpeed;
	uint8_t  svcCurrent;
	uint8_t  svcAccel;
	uint8_t  svcWipeCnt;            /* 36 */
	uint8_t  svcReturn;
	uint8_t  spitAmount1;
	uint8_t  spitAmount2;
	uint8_t  prepareEn;             /* 40 */
	uint8_t  preparePos;
	uint8_t  prepareDelay;
	uint8_t  inkPwrOn;
	uint8_t  inkPwrOff;             /* 44 */
	uint8_t  mechaDisable;
	uint8_t  cr_home_pos;
	uint8_t  cr_motor_mode;
	uint8_t  fhu_motor_mode;        /* 48 */
	uint8_t  svc_motor_mode;
	uint8_t  cr_current;
	uint8_t  cr_step_current;
	uint16_t qa_checksum;           /* 52 */
	uint8_t  lcms_mode;             /* 54 */
	uint8_t  seamless_mode;
	uint16_t seamless_val;          /* 56 */
	uint8_t  diffMode;              /* 58 */
	uint8_t  uniDirection;
	uint8_t  direction_mode;        /* 60 */
	/* Indexed with the QA_* byte numbers above. qa_defaults also sets bytes 8, 22 and 37, which
	   have no name here. */
	uint8_t  qa[QA_GENERAL_BYTES];  /* 61..139 */
	/* The eleven words from here to EndPos mirror words 0..10 of struct PWM_data in the same
	   order, which is how qa_defaults copies them field by field into g_pwm_data. */
	int32_t  accel_speed;           /* 140: carriage motion, taken by record 151 */
	int32_t  accel_distance;
	int32_t  moving_speed;
	int32_t  sKp;
	int32_t  sKi;                   /* 156 */
	int32_t  sKd;
	int32_t  pwm_period;
	int32_t  pwm_duty;
	int32_t  position_mode;         /* 172 */
	int32_t  StartPos;
	int32_t  EndPos;                /* 180 */
} PI_PACKED;

/* Worked: 140 + 11 × 4 = 184, so the motion words end exactly at the end of the block. */
#define QA_MOTION_OFFSET        140
#define QA_MOTION_WORDS         11

/* ---- Status area --------------------------------------------------------- */

#define STATUS_AREA_SIZE        232

/* state byte */
#define PRT_NOT_READY           0
/* checkPreparePrintCommand only prepares the pen in READY or PRINTING. checkStopPrintCommand turns
   PRINTING back into READY only when error_code_bits is zero. */
#define PRT_READY               1
#define PRT_PRINTING            2
#define PRT_ERROR               4
#define PRT_MEASURING           6
#define PRT_CHECKING            9
#define PRT_FWUPDATE            11
#define PRT_SERVICING           12

/* error_code_bits */
#define ERR_COVER_OPEN          0x001
/* Each error has its own bit, so several can be set at once. For example, an open cover together
   with empty paper reads 0x081. The twelve codes use only the low 12 bits of the 32-bit field. */
#define ERR_CARRIAGE            0x002
#define ERR_SERVICE_STATION     0x004
#define ERR_PAPER_WIDTH         0x008
#define ERR_JAM                 0x010
#define ERR_PAPER_LOAD          0x020
#define ERR_PAPER_EJECT         0x040
#define ERR_PAPER_EMPTY         0x080
#define ERR_NO_PEN              0x100
#define ERR_PEN_REJECTED        0x200
#define ERR_INK_EMPTY           0x400
#define ERR_PEN_COMM            0x800

/* service_request codes */
#define SVC_REQ_HOME            1
#define SVC_REQ_PRINT_POS       2
#define SVC_REQ_WIPE            4
#define SVC_REQ_SERVICING       5
#define SVC_REQ_CAP             6
#define SVC_REQ_UNCAP           7
#define SVC_REQ_STATUS_CHECK    8
#define SVC_REQ_COVER_CLOSED    10

/* servicing programmes (PWMCMD_SVC_SERVICING byte 8, encpwm_do_servicing) */
#define SVC_MODE_NEW_PEN        1       /* a pen was put in: heat, spit and wipe */
#define SVC_MODE_PREPARE        3       /* heat and spit before a job */
#define SVC_MODE_MIDPRINT_SHORT 4
#define SVC_MODE_MIDPRINT_LONG  5
#define SVC_MODE_AFTER          6       /* after a job */
#define SVC_MODE_CLEANING_TEST  7
#define SVC_MODE_HEAD_CLEANING  8

/* These index drop_total[] and buf_info.drop_count[], whose field comments give the same order of
   cyan, magenta, yellow. */
enum { INK_C = 0, INK_M = 1, INK_Y = 2 };

/* 232 bytes at printer_info offset 276. init_print clears bytes 24..35 with one memset sized by
   the offsets of spit_request and fire_position, so moving fields between those two changes what
   it clears. */
struct status_area {
	uint8_t  state;                 /* 0 */
	uint8_t  ink_state;
	uint8_t  paper_state;
	uint8_t  usb_status;
	uint32_t drop_total[3];         /* 4: cyan, magenta, yellow */
	uint32_t new_pen;               /* 16 */
	uint8_t  rsv20[3];
	uint8_t  print_type;            /* 23 */
	uint8_t  spit_request;          /* 24 */
	uint8_t  align_request;
	uint8_t  paper_request;
	uint8_t  eject_request;
	uint8_t  service_request;       /* 28 */
	uint8_t  pen_power_request;
	uint8_t  cut_request;
	uint8_t  carriage_test_request;
	uint8_t  rsv32[4];              /* 32..35 */
	uint16_t fire_position;         /* 36 */
	uint8_t  save_hw_info_request;  /* 38 */
	uint8_t  fire_request;
	uint8_t  fire_started;          /* 40 */
	uint8_t  single_buffer;
	uint8_t  convert_swath;         /* 42: swath being converted, low byte */
	/* checkStopPrintCommand zeroes this together with print_selected, image_cnt and print_type,
	   then empties the print queue. */
	uint8_t  printing_buffer;
	uint16_t last_move;             /* 44 */
	uint16_t cut_feed_pos;          /* 46 */
	uint8_t  image_cnt;             /* 48 */
	uint8_t  downloaded_mask;
	uint8_t  rsv50[6];
	uint16_t page_count;            /* 56 */
	/* At block offset 334. When a job stops, checkStopPrintCommand clears all of its bits at once
	   by storing zero. */
	uint8_t  print_selected;        /* 58: busy mask of the print buffers */
	uint8_t  hold_bits;             /* 59: bit 0 conversion pause, bit 1 USB idle */
	uint8_t  rsv60;
	uint8_t  seamless_flag;         /* 61 */
	uint16_t seamless_move;         /* 62 */
	uint8_t  rsv64[4];
	uint32_t printed_pages;         /* 68 */
	uint32_t cut_count;             /* 72 */
	uint32_t hw_word;               /* 76 */
	uint32_t paper_length_1;        /* 80 */
	uint32_t paper_length_2;        /* 84 */
	uint32_t roll_low;              /* 88 */
	uint32_t waste_pages;           /* 92: pages of the open or last job cut off as waste, printed again */
	uint8_t  paper_width;           /* 96 */
	uint8_t  rsv97[3];
	/* At block offset 376. Any bit set here keeps checkStopPrintCommand from returning the state
	   from PRINTING to READY. */
	uint32_t error_code_bits;       /* 100 */
	uint8_t  rsv104[96];
	/* One word per print buffer, so the area ends exactly at 200 + 8 × 4 = 232. */
	uint32_t swath_ready[PI_BUFFER_COUNT];  /* 200 */
} PI_PACKED;

/* ---- Pen data area (kept by the pen module) ------------------------------ */

#define PEN_DATA_SIZE           64
#define PEN_ID_NEW_PEN          0xBFFFFFFFu

/* 64 bytes at block offset 508, between the status area and the page headers. */
struct pen_data {
	uint8_t  rsv0;
	uint8_t  param1;                /* 1 */
	uint8_t  param2;                /* 2 */
	uint8_t  rsv3[5];
	uint32_t gauge_m;               /* 8 */
	uint32_t gauge_y;               /* 12 */
	uint32_t gauge_c;               /* 16 */
	uint8_t  rsv20[6];
	uint8_t  temperature;           /* 26 */
	uint8_t  rsv27;
	uint32_t pen_id;                /* 28 */
	uint8_t  rsv32[8];
	uint32_t id_bits;               /* 40 */
	uint32_t id_bit_count;          /* 44 */
	uint8_t  rsv48[16];
} PI_PACKED;

/* ---- USB page header: the 15-word page header of the panel protocol ------ */

struct usb_page_header {
	/* Fifteen 4-byte words. printer_info holds nine of these back to back from offset 572, one per
	   buffer slot, for 9 × 60 = 540 bytes. */
	uint32_t HeaderSize;            /* 60 */
	uint32_t Width;
	uint32_t Height;
	uint32_t Size;
	uint32_t CopyCount;
	uint32_t BytePerPixel;
	uint32_t PrintQuality;
	uint32_t CutPos;
	uint32_t CutMode;
	uint32_t CutPages;
	uint32_t PaperKinds;
	uint32_t MediaType;
	uint32_t PageGap;
	uint32_t ScaleMode;
	uint32_t DataAddr;              /* 56: driver-side address of the pixels */
} PI_PACKED;

/* ---- Print-buffer descriptor --------------------------------------------- */

struct buf_info {
	/* 32 bits wide. buffer_table_init stores the encpwm_cma_address of slot n's offset here and
	   zeroes swath_count, image_height, rsv16, cut_move and last_move. It leaves size, the mode
	   bytes and drop_count unchanged. */
	uint32_t buf;                   /* 0: cma_addr-based kernel address */
	uint32_t size;                  /* 4: bytes claimed */
	uint8_t  swath_count;           /* 8 */
	uint8_t  dpi_mode;
	uint8_t  nozzle_mode;
	uint8_t  direction_mode;
	uint16_t image_height;          /* 12 */
	uint16_t rsv14;
	uint32_t rsv16;                 /* 16 */
	uint16_t cut_move;              /* 20 */
	uint16_t last_move;             /* 22 */
	uint32_t drop_count[3];         /* 24: cyan, magenta, yellow */
} PI_PACKED;

/* ---- The block ----------------------------------------------------------- */

struct printer_info {
	char     signature[16];         /* 0 */
	uint32_t cma_copy_p_addr;       /* 16: copies made by record 0 */
	uint32_t cma_copy_size;         /* 20 */
	uint32_t cma_copy_addr;         /* 24 */
	uint8_t  rsv28[51];
	/* A single byte at offset 79, between the reserved bytes and cma_size. It takes the
	   PI_RESPONSE_* values. */
	uint8_t  response_ready;        /* 79 */
	uint32_t cma_size;              /* 80 */
	uint32_t cma_addr;              /* 84: cached kernel mapping of the region */
	uint32_t p_addr;                /* 88: physical address of the region */
	/* Nested offsets follow from 92, for example qa_checksum at 92 + 52 = 144 and fire1_pos at 92
	   + 4 = 96, as the checks below confirm. */
	struct qa_block qa;             /* 92 */
	struct status_area status;      /* 276 */
	struct pen_data pen;            /* 508 */
	struct usb_page_header usb_header[PI_BUFFER_SLOTS];     /* 572 */
	/* 9 × 36 = 324 bytes from offset 1112, ending at 1436 where capture_buf begins. */
	struct buf_info buf_info[PI_BUFFER_SLOTS];              /* 1112 */
	uint32_t capture_buf;           /* 1436 */
} PI_PACKED;

/* ---- Command records (write) --------------------------------------------- */

#define PWMCMD_LEN              64
#define PWMCMD_QA_LEN           192
#define PWMCMD_FACTORY_LEN      37
#define PWMCMD_PRINTBUF_LEN     256
#define PWMCMD_MAX_LEN          256
#define PWMCMD_MAGIC            0x60
/* A 16-bit argument can say at most 65,535 steps, so one record cannot carry a larger distance. */
#define PWMCMD_FEED_MAX         0xFFFF  /* steps one feed record carries (16-bit argument) */
#define PWMCMD_TAIL             1

/* Every field is a single byte or a byte array, so the layout does not depend on the host's byte
   order. Multi-byte values are built from the bytes: arg bytes 0x01, 0x2C give 0x012C = 300. */
struct PwmCmdRecord {
	uint8_t  magic;                 /* 0: 0x60 */
	uint8_t  rsv1[4];
	uint8_t  arg[2];                /* 5..6: 16-bit argument, big-endian */
	uint8_t  code;                  /* 7 */
	uint8_t  data[PWMCMD_MAX_LEN - 8];      /* 8..: big-endian fields; byte 63 = 1 */
} PI_PACKED;

/* Each value is the code byte at record offset 7. The decimal "record N" in comments is this
   value: record 161 is PWMCMD_PRINTBUF (0xA1), and record 151 is PWMCMD_QA_MOTION (0x97). */
enum pwm_cmd_code {
	PWMCMD_CMA_INFO         = 0x00,
	PWMCMD_STOPPRINT        = 0x01,
	PWMCMD_SINGLEPRINT      = 0x02,
	PWMCMD_PREPAREPRINT     = 0x03,
	PWMCMD_ALIGNREQ         = 0x04,
	PWMCMD_CHECKPAPER       = 0x05,
	PWMCMD_GAPALIGN         = 0x06,
	PWMCMD_GAPCUTALIGN      = 0x07,
	PWMCMD_EJECT            = 0x1A,
	PWMCMD_FHUTEST_2        = 0x20,
	PWMCMD_PRUTEST          = 0x21,
	PWMCMD_MULTIPRINT       = 0x2A,
	PWMCMD_ZUVA_PREPRINT    = 0x2B,
	PWMCMD_ZUVA_PRINT       = 0x2C,
	PWMCMD_SPOT_ON          = 0x2E,
	PWMCMD_SPOT_OFF         = 0x2F,
	PWMCMD_CUT              = 0x3F,
	PWMCMD_ALIGNPAPER       = 0x40,
	PWMCMD_FEED             = 0x43,
	PWMCMD_SETIDBIT         = 0x69,
	PWMCMD_SVC_HOME         = 0x70,
	PWMCMD_SVC_PRINTPOS     = 0x71,
	PWMCMD_SVC_WIPE         = 0x73,
	PWMCMD_SVC_SERVICING    = 0x74,
	PWMCMD_SVC_CAP          = 0x75,
	PWMCMD_SVC_UNCAP        = 0x76,
	PWMCMD_SPIT             = 0x77,
	PWMCMD_INKPWR_ON        = 0x78,
	PWMCMD_INKPWR_OFF       = 0x79,
	PWMCMD_PRINTER_SETTINGS = 0x90,
	PWMCMD_STATUS_CHECK     = 0x91,
	PWMCMD_BUILD_DATE       = 0x93,
	CMD_DO_ACTION           = 0x94,
	PWMCMD_FEEDCUT_CURL     = 0x95,
	/* Record 150. MEDIA_ANSWER_CODE below has the same value, 0x96. */
	CMD_MEDIA_INFO          = 0x96,
	PWMCMD_QA_MOTION        = 0x97,
	PWMCMD_FACTORY          = 0x98,
	PWMCMD_SLEEP            = 0x99,
	PWMCMD_STARTDOC         = 0xA0,
	PWMCMD_PRINTBUF         = 0xA1,
	PWMCMD_ENDDOC           = 0xA2,
	PWMCMD_PAUSE            = 0xA3,
	PWMCMD_RESUME           = 0xA4,
	PWMCMD_UPDATESWATH      = 0xB0,
};

/* b8 of CMD_DO_ACTION */
enum do_action {
	DO_ACTION_LABEL_ALIGN           = 0,
	DO_ACTION_FEEDCUT_ALIGN         = 1,
	DO_ACTION_2                     = 2,
	DO_ACTION_CHECK_PAPER           = 3,
	DO_ACTION_NONE                  = 4,
	DO_ACTION_5                     = 5,
	DO_ACTION_POWER_OFF             = 6,
	DO_ACTION_SETLOADPOS            = 7,
	DO_ACTION_INSERTPAPERFRONT      = 8,
};

#define LOAD_POS_OFFSET_LIMIT   370

/* Print options: 17 little-endian words at bytes 8..75 of record 161 */
struct PrtOpt {
	uint32_t rsv0;
	uint32_t iBufPos;               /* buffer index 0..7 */
	uint32_t CopyCount;
	uint32_t swath_count;
	uint32_t dpi_mode;
	/* Example: a seamless_frac of 32768 is half of one seamless_move unit. */
	uint32_t seamless_frac;         /* seamless_move's fraction, 1/65536 units */
	uint32_t rsv6;
	uint32_t image_height;
	uint32_t seamless_move;
	uint32_t pass_count;
	uint32_t nozzle_mode;
	uint32_t direction_mode;
	uint32_t cut_move;
	uint32_t last_move;
	uint32_t rsv14[3];
} PI_PACKED;

/* Record byte 8 is where data[] begins, so the options occupy data[0..67]. */
#define PRTOPT_RECORD_OFFSET    8

/* Media answer of record 150 */
#define MEDIA_ANSWER_CODE       0x96
#define MEDIA_ANSWER_LEN_SHORT  3
#define MEDIA_ANSWER_LEN_LONG   15

/* ---- ioctls: plain numbers, not encoded request codes -------------------- */

enum pwm_ioctl {
	PWM_DISABLE             = 1,
	PWM_DUTY_SET            = 2,
	GET_PWM_STATE           = 3,    /* also 5, 7 and 8 */
	GET_PWM_STATE_5         = 5,
	ENC_POSITION_ZERO       = 6,
	GET_PWM_STATE_7         = 7,
	GET_PWM_STATE_8         = 8,
	START_CARRIAGE_MOVE     = 9,
	STOP_CARRIAGE_MOVE      = 10,
	GET_BUSY                = 11,
	GET_DEBUG_COUNT         = 13,
	GET_DEBUG_INFO          = 14,
	SET_PRT_PARAM           = 15,
	GET_SENSOR              = 16,
	GET_PRT_PARAM           = 17,
	GET_SPARE_INFO          = 18,   /* 20 bytes nothing fills */
	FEED_AND_CUT            = 19,
	GET_PRINTED_SWATH       = 20,
	GET_TSR_TEMP            = 21,
};

/* Every named code in pwm_ioctl lies within 1..21 inclusive. */
#define PWM_IOCTL_FIRST         1
#define PWM_IOCTL_LAST          21

/*
 * Carriage servo block: the block of ioctls 9, 10, 15 and 17 (55 words).
 * Only 32-bit words: naturally without padding, so it is not packed and the
 * driver may index it as an array of words.
 */
#define PWM_DATA_WORDS          55
/* Word k sits at byte 4 × k. For example, end_position (word 10) is at 40 and busy (word 14) at
   56, so viewing the block as an int32 array yields the same values. */
struct PWM_data {
	int32_t accel_speed;            /* 0 */
	int32_t accel_distance;
	int32_t moving_speed;
	int32_t sKp;
	int32_t sKi;
	int32_t sKd;                    /* 5 */
	int32_t pwm_period;
	int32_t pwm_duty;
	int32_t position_mode;
	int32_t start_position;
	int32_t end_position;           /* 10 */
	int32_t moving_position;
	int32_t enc_position;
	int32_t enc_interval;
	int32_t busy;                   /* 14 */
	/* Words 15..54 are forty words in all, which brings the block to 55 × 4 = 220 bytes. */
	int32_t servo[PWM_DATA_WORDS - 15];     /* the servo's own words */
};

/* Sensor answer of ioctl 16 */
struct sensor_answer {
	/* Ten 16-bit values, 20 bytes in all, whose offsets are pinned by the checks: black_mark at 4,
	   cover at 14 and encoder_pos at 18. */
	uint16_t svc_home;
	uint16_t cr_home;
	uint16_t black_mark;
	uint16_t roll;
	uint16_t width_left;
	uint16_t width_right;
	uint16_t spot;
	uint16_t cover;
	uint16_t gap_adc;
	uint16_t encoder_pos;
} PI_PACKED;

#define SPARE_INFO_LEN          20

struct debug_count {
	/* One counter per capture area: 10 × 4 = 40 bytes. */
	uint32_t count[PI_CAPTURE_AREAS];
};

struct tsr_temp {
	int32_t value[2];
};

/* ---- Layout checks ------------------------------------------------------- */

#define PI_CHECK_OFFSET(type, field, off) \
	PI_STATIC_ASSERT(offsetof(struct type, field) == (off), #type "." #field " offset")
#define PI_CHECK_SIZE(type, size) \
	PI_STATIC_ASSERT(sizeof(struct type) == (size), #type " size")

/* Both the kernel and the user side compile this header, so any change to a field's size or order
   fails here at build time on each side. */
PI_CHECK_SIZE(qa_block, QA_BLOCK_SIZE);
PI_CHECK_OFFSET(qa_block, load_pos, 0);
PI_CHECK_OFFSET(qa_block, cut_pos, 2);
PI_CHECK_OFFSET(qa_block, fire1_pos, 4);
PI_CHECK_OFFSET(qa_block, fire2_pos, 6);
PI_CHECK_OFFSET(qa_block, speedPRU, 8);
PI_CHECK_OFFSET(qa_block, fhuMoveStep, 10);
PI_CHECK_OFFSET(qa_block, dpi_mode, 12);
PI_CHECK_OFFSET(qa_block, hi_nozzle_en, 13);
PI_CHECK_OFFSET(qa_block, lo_nozzle_en, 14);
PI_CHECK_OFFSET(qa_block, nozzle_mode, 15);
PI_CHECK_OFFSET(qa_block, adjustTSR, 16);
PI_CHECK_OFFSET(qa_block, firePulseWidth, 17);
PI_CHECK_OFFSET(qa_block, energyControl, 18);
PI_CHECK_OFFSET(qa_block, asicMode, 19);
PI_CHECK_OFFSET(qa_block, fhuSpeed, 20);
PI_CHECK_OFFSET(qa_block, fhuStartSpeed, 22);
PI_CHECK_OFFSET(qa_block, fhuAccel, 24);
PI_CHECK_OFFSET(qa_block, fhuCurrentMode, 25);
PI_CHECK_OFFSET(qa_block, fhuCurrent1, 26);
PI_CHECK_OFFSET(qa_block, fhuCurrent2, 27);
PI_CHECK_OFFSET(qa_block, fhuHoldCurrent, 28);
PI_CHECK_OFFSET(qa_block, fhuBackrashOffset, 29);
PI_CHECK_OFFSET(qa_block, checkRemoveErr, 30);
PI_CHECK_OFFSET(qa_block, stopHoldMode, 31);
PI_CHECK_OFFSET(qa_block, svcSpeed, 32);
PI_CHECK_OFFSET(qa_block, svcStartSpeed, 33);
PI_CHECK_OFFSET(qa_block, svcCurrent, 34);
PI_CHECK_OFFSET(qa_block, svcAccel, 35);
PI_CHECK_OFFSET(qa_block, svcWipeCnt, 36);
PI_CHECK_OFFSET(qa_block, svcReturn, 37);
PI_CHECK_OFFSET(qa_block, spitAmount1, 38);
PI_CHECK_OFFSET(qa_block, spitAmount2, 39);
PI_CHECK_OFFSET(qa_block, prepareEn, 40);
PI_CHECK_OFFSET(qa_block, preparePos, 41);
PI_CHECK_OFFSET(qa_block, prepareDelay, 42);
PI_CHECK_OFFSET(qa_block, inkPwrOn, 43);
PI_CHECK_OFFSET(qa_block, inkPwrOff, 44);
PI_CHECK_OFFSET(qa_block, mechaDisable, 45);
PI_CHECK_OFFSET(qa_block, cr_home_pos, 46);
PI_CHECK_OFFSET(qa_block, cr_motor_mode, 47);
PI_CHECK_OFFSET(qa_block, fhu_motor_mode, 48);
PI_CHECK_OFFSET(qa_block, svc_motor_mode, 49);
PI_CHECK_OFFSET(qa_block, cr_current, 50);
PI_CHECK_OFFSET(qa_block, cr_step_current, 51);
PI_CHECK_OFFSET(qa_block, qa_checksum, 52);
PI_CHECK_OFFSET(qa_block, lcms_mode, 54);
PI_CHECK_OFFSET(qa_block, seamless_mode, 55);
PI_CHECK_OFFSET(qa_block, seamless_val, 56);
PI_CHECK_OFFSET(qa_block, diffMode, 58);
PI_CHECK_OFFSET(qa_block, uniDirection, 59);
PI_CHECK_OFFSET(qa_block, direction_mode, 60);
PI_CHECK_OFFSET(qa_block, qa, 61);
PI_CHECK_OFFSET(qa_block, accel_speed, QA_MOTION_OFFSET);
PI_CHECK_OFFSET(qa_block, accel_distance, 144);
PI_CHECK_OFFSET(qa_block, moving_speed, 148);
PI_CHECK_OFFSET(qa_block, sKp, 152);
PI_CHECK_OFFSET(qa_block, sKi, 156);
PI_CHECK_OFFSET(qa_block, sKd, 160);
PI_CHECK_OFFSET(qa_block, pwm_period, 164);
PI_CHECK_OFFSET(qa_block, pwm_duty, 168);
PI_CHECK_OFFSET(qa_block, position_mode, 172);
PI_CHECK_OFFSET(qa_block, StartPos, 176);
PI_CHECK_OFFSET(qa_block, EndPos, 180);

PI_CHECK_SIZE(status_area, STATUS_AREA_SIZE);
PI_CHECK_OFFSET(status_area, state, 0);
PI_CHECK_OFFSET(status_area, ink_state, 1);
PI_CHECK_OFFSET(status_area, paper_state, 2);
PI_CHECK_OFFSET(status_area, usb_status, 3);
PI_CHECK_OFFSET(status_area, drop_total, 4);
PI_CHECK_OFFSET(status_area, new_pen, 16);
PI_CHECK_OFFSET(status_area, print_type, 23);
PI_CHECK_OFFSET(status_area, spit_request, 24);
PI_CHECK_OFFSET(status_area, align_request, 25);
PI_CHECK_OFFSET(status_area, paper_request, 26);
PI_CHECK_OFFSET(status_area, eject_request, 27);
PI_CHECK_OFFSET(status_area, service_request, 28);
PI_CHECK_OFFSET(status_area, pen_power_request, 29);
PI_CHECK_OFFSET(status_area, cut_request, 30);
PI_CHECK_OFFSET(status_area, carriage_test_request, 31);
PI_CHECK_OFFSET(status_area, fire_position, 36);
PI_CHECK_OFFSET(status_area, save_hw_info_request, 38);
PI_CHECK_OFFSET(status_area, fire_request, 39);
PI_CHECK_OFFSET(status_area, fire_started, 40);
PI_CHECK_OFFSET(status_area, single_buffer, 41);
PI_CHECK_OFFSET(status_area, convert_swath, 42);
PI_CHECK_OFFSET(status_area, printing_buffer, 43);
PI_CHECK_OFFSET(status_area, last_move, 44);
PI_CHECK_OFFSET(status_area, cut_feed_pos, 46);
PI_CHECK_OFFSET(status_area, image_cnt, 48);
PI_CHECK_OFFSET(status_area, downloaded_mask, 49);
PI_CHECK_OFFSET(status_area, page_count, 56);
PI_CHECK_OFFSET(status_area, print_selected, 58);
PI_CHECK_OFFSET(status_area, hold_bits, 59);
PI_CHECK_OFFSET(status_area, seamless_flag, 61);
PI_CHECK_OFFSET(status_area, seamless_move, 62);
PI_CHECK_OFFSET(status_area, printed_pages, 68);
PI_CHECK_OFFSET(status_area, cut_count, 72);
PI_CHECK_OFFSET(status_area, hw_word, 76);
PI_CHECK_OFFSET(status_area, paper_length_1, 80);
PI_CHECK_OFFSET(status_area, paper_length_2, 84);
PI_CHECK_OFFSET(status_area, roll_low, 88);
PI_CHECK_OFFSET(status_area, waste_pages, 92);
PI_CHECK_OFFSET(status_area, paper_width, 96);
PI_CHECK_OFFSET(status_area, error_code_bits, 100);
PI_CHECK_OFFSET(status_area, swath_ready, 200);

PI_CHECK_SIZE(pen_data, PEN_DATA_SIZE);
PI_CHECK_OFFSET(pen_data, param1, 1);
PI_CHECK_OFFSET(pen_data, param2, 2);
PI_CHECK_OFFSET(pen_data, gauge_m, 8);
PI_CHECK_OFFSET(pen_data, gauge_y, 12);
PI_CHECK_OFFSET(pen_data, gauge_c, 16);
PI_CHECK_OFFSET(pen_data, temperature, 26);
PI_CHECK_OFFSET(pen_data, pen_id, 28);
PI_CHECK_OFFSET(pen_data, id_bits, 40);
PI_CHECK_OFFSET(pen_data, id_bit_count, 44);

PI_CHECK_SIZE(usb_page_header, 60);
PI_CHECK_OFFSET(usb_page_header, DataAddr, 56);

PI_CHECK_SIZE(buf_info, 36);
PI_CHECK_OFFSET(buf_info, buf, 0);
PI_CHECK_OFFSET(buf_info, size, 4);
PI_CHECK_OFFSET(buf_info, swath_count, 8);
PI_CHECK_OFFSET(buf_info, dpi_mode, 9);
PI_CHECK_OFFSET(buf_info, nozzle_mode, 10);
PI_CHECK_OFFSET(buf_info, direction_mode, 11);
PI_CHECK_OFFSET(buf_info, image_height, 12);
PI_CHECK_OFFSET(buf_info, rsv16, 16);
PI_CHECK_OFFSET(buf_info, cut_move, 20);
PI_CHECK_OFFSET(buf_info, last_move, 22);
PI_CHECK_OFFSET(buf_info, drop_count, 24);

PI_CHECK_SIZE(printer_info, PI_BLOCK_SIZE);
PI_CHECK_OFFSET(printer_info, signature, 0);
PI_CHECK_OFFSET(printer_info, cma_copy_p_addr, 16);
PI_CHECK_OFFSET(printer_info, cma_copy_size, 20);
PI_CHECK_OFFSET(printer_info, cma_copy_addr, 24);
PI_CHECK_OFFSET(printer_info, response_ready, 79);
PI_CHECK_OFFSET(printer_info, cma_size, 80);
PI_CHECK_OFFSET(printer_info, cma_addr, 84);
PI_CHECK_OFFSET(printer_info, p_addr, 88);
PI_CHECK_OFFSET(printer_info, qa, 92);
/* 92 + 52 = 144 and 92 + 4 = 96, so moving the QA block inside printer_info breaks these two
   checks. */
PI_CHECK_OFFSET(printer_info, qa.qa_checksum, 144);
PI_CHECK_OFFSET(printer_info, qa.fire1_pos, 96);
PI_CHECK_OFFSET(printer_info, status, 276);
/* 276 + 58 = 334 and 276 + 100 = 376. */
PI_CHECK_OFFSET(printer_info, status.print_selected, 334);
PI_CHECK_OFFSET(printer_info, status.error_code_bits, 376);
PI_CHECK_OFFSET(printer_info, pen, 508);
PI_CHECK_OFFSET(printer_info, usb_header, 572);
PI_CHECK_OFFSET(printer_info, buf_info, 1112);
PI_CHECK_OFFSET(printer_info, capture_buf, 1436);

/* 256 bytes, the largest record length (PWMCMD_PRINTBUF_LEN), which fills the whole structure. */
PI_CHECK_SIZE(PwmCmdRecord, PWMCMD_MAX_LEN);
PI_CHECK_OFFSET(PwmCmdRecord, arg, 5);
PI_CHECK_OFFSET(PwmCmdRecord, code, 7);
PI_CHECK_OFFSET(PwmCmdRecord, data, 8);

/* 17 words × 4 = 68 bytes. */
PI_CHECK_SIZE(PrtOpt, 68);
PI_CHECK_OFFSET(PrtOpt, iBufPos, 4);
PI_CHECK_OFFSET(PrtOpt, CopyCount, 8);
PI_CHECK_OFFSET(PrtOpt, swath_count, 12);
PI_CHECK_OFFSET(PrtOpt, dpi_mode, 16);
PI_CHECK_OFFSET(PrtOpt, seamless_frac, 20);
PI_CHECK_OFFSET(PrtOpt, image_height, 28);
PI_CHECK_OFFSET(PrtOpt, seamless_move, 32);
PI_CHECK_OFFSET(PrtOpt, pass_count, 36);
PI_CHECK_OFFSET(PrtOpt, nozzle_mode, 40);
PI_CHECK_OFFSET(PrtOpt, direction_mode, 44);
PI_CHECK_OFFSET(PrtOpt, cut_move, 48);
PI_CHECK_OFFSET(PrtOpt, last_move, 52);

PI_CHECK_SIZE(PWM_data, 220);
PI_CHECK_OFFSET(PWM_data, sKd, 20);
PI_CHECK_OFFSET(PWM_data, pwm_period, 24);
PI_CHECK_OFFSET(PWM_data, position_mode, 32);
PI_CHECK_OFFSET(PWM_data, start_position, 36);
PI_CHECK_OFFSET(PWM_data, end_position, 40);
PI_CHECK_OFFSET(PWM_data, moving_position, 44);
PI_CHECK_OFFSET(PWM_data, enc_position, 48);
PI_CHECK_OFFSET(PWM_data, enc_interval, 52);
PI_CHECK_OFFSET(PWM_data, busy, 56);
PI_CHECK_SIZE(sensor_answer, 20);
PI_CHECK_OFFSET(sensor_answer, black_mark, 4);
PI_CHECK_OFFSET(sensor_answer, width_left, 8);
PI_CHECK_OFFSET(sensor_answer, cover, 14);
PI_CHECK_OFFSET(sensor_answer, gap_adc, 16);
PI_CHECK_OFFSET(sensor_answer, encoder_pos, 18);
PI_CHECK_SIZE(debug_count, 40);
PI_CHECK_SIZE(tsr_temp, 8);

PI_STATIC_ASSERT(PI_CAPTURE_SIZE == 0x50000, "capture area size");
/* Worked: 8 + 68 = 76, which is well inside the 256-byte print-buffer record. */
PI_STATIC_ASSERT(PRTOPT_RECORD_OFFSET + sizeof(struct PrtOpt) <= PWMCMD_PRINTBUF_LEN,
		 "print options inside the print-buffer record");
/* Worked: 8 + 184 = 192. */
PI_STATIC_ASSERT(8 + QA_BLOCK_SIZE == PWMCMD_QA_LEN, "QA record length");

#endif /* MECHDRIVE_PRINTER_INFO_H */
