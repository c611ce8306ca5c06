/*
 * driver_fixture.h - brings the driver up on the host the way probe does
 * (region, records, register block, character device) and gives the tests
 * a view of the driver's globals and of the register block.
 */
#ifndef DRIVER_FIXTURE_H
#define DRIVER_FIXTURE_H

#include "printer_info.h"   /* fixed-width types in both worlds */

#ifdef __cplusplus
extern "C" {
#endif

int drv_setup(void);
void drv_teardown(void);

/* register block model (fixture_board.c): control bits, words, writes to enc_reg_set */
#define FIXTURE_FPGA_PHYS 0x43C00000u
#define FIXTURE_FPGA_SIZE 0x1000u
int board_regs_register(void);
void board_regs_unregister(void);
uint32_t drv_ctrl_bits(void);
uint32_t drv_reg_word(unsigned int offset);
void drv_reg_set_word(unsigned int offset, uint32_t value);
unsigned int drv_enc_reg_set_writes(uint32_t *out, unsigned int max);

/* driver state */
struct printer_info *drv_block(void);
uint32_t drv_cma_virt(void);
int drv_var(const char *name);          /* a request variable by name; aborts if unknown */
void drv_set_var(const char *name, int value);
struct PrtOpt *drv_prtq(unsigned int index);
struct PWM_data *drv_servo(void);
unsigned int drv_print_q_len(void);
int drv_print_q_get(uint32_t *index);
void drv_print_q_init(void);
int drv_response_set(uint8_t code, const void *payload, uint32_t len);
int drv_swath(unsigned int index);

/* the sensor record and the motion record, by field name (u8, u16 or 32-bit fields) */
int drv_sensor_field(const char *name);
void drv_set_sensor_field(const char *name, int value);
int drv_motor_field(const char *name);
void drv_set_motor_field(const char *name, int value);
uint32_t drv_busy_state(void);
void drv_set_busy_state(uint32_t bits);
/* sets bits the way a motor's start does, leaving the others as they are */
void drv_busy_bits_set(uint32_t bits);
uint16_t drv_zynq_temp(void);
/* a line driven by the driver's own call, by its name */
void drv_line_set(const char *name, int value);
void drv_cut_timer_arm(unsigned int ms);
int drv_cut_timer_pending(void);
/* Sets the stop flag of a bound device's loop thread (its driver data): the
 * thread ends its passes after the current one, as removal starts it. */
void drv_loop_stop(void *drvdata);
/* 1: the driver's removal has begun (as removal marks it first); 0: not. */
void drv_removal_begun(int begun);
/* claim (1) or release (0) a register range under another owner's name */
int drv_claim_range(uint64_t start, uint64_t size, int claim);
/* The loop's takes of the requests that carry values, as its handlers make
 * them: 1 and the values when one was there, else 0. A carriage move taken
 * is done at once. */
int drv_take_feed(int *action, int *direction, int *cutting, int *amount);
int drv_take_id_bits(int *id, int *count);
int drv_take_carriage_move(struct PWM_data *block);

#ifdef __cplusplus
}
#endif

#endif
