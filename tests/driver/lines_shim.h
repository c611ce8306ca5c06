/* lines_shim.h - the line code of the driver under a test driver "lines-test". */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int lines_shim_register(void);
/* What the last probe's request of all lines returned. */
int lines_shim_result(void);
int lines_shim_count(void);
/* Property name (without "-gpio") and label of line i, from the driver's table. */
const char *lines_shim_name(int i);
const char *lines_shim_label(int i);

#ifdef __cplusplus
}
#endif
