// driver_calls.h - the driver's own functions that the platform tests call
// directly, as the loop thread and the interrupt handlers do. Their kernel
// types (u8, u32) are declared with the fixed-width types of the same size.
#pragma once

#include <cstdint>

extern "C" {
void check_sensor(void);
int status_check_cover(uint8_t cover, uint32_t *bits, uint8_t *state);
int status_is_stop_printing(void);
int status_is_paper_empty_in_printing(int threshold, uint32_t *bits, uint8_t *state);
int status_is_paper_empty(int threshold, uint32_t *bits, uint8_t *state);
void status_check_printer_status_error_mask(uint32_t *bits, uint8_t *state);
void status_check_paperwidth_sensor(int failed, uint32_t *bits, uint8_t *state);
void status_check_ink_status(uint32_t *bits);
int status_check_status(int level);
void check_led_status(int *status_led, int *paper_led, int *ink_led);
void check_fhu_hold(uint32_t *last_bits);
int get_black_mark_sn(void);

void enc_positon_zero_set(void);
void fhu_pwm_disable(void);
void fhu_pwm_enable(void);
void fhu_pwm_int_enable(void);
void fhu_pwm_period_set(uint32_t period);
void fhu_pwm_duty_set(uint32_t duty);
void fhu_pwm_pulse_set(uint32_t mode, uint32_t count);
void cr_pwm_enable(void);
void cr_pwm_disable(void);
void cr_pwm_int_enable(void);
void cr_pwm_period_set(uint32_t period);
void svc_pwm_enable(void);
void svc_pwm_int_enable(void);
void svc_pwm_period_set(uint32_t period);
void cut_pwm_enable(void);
void cut_pwm_period_set(uint32_t period);
}
