/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_CONTAINER_OF_H
#define _LINUX_CONTAINER_OF_H

#include <linux/build_bug.h>
#include <linux/stddef.h>

/* Steps back from a pointer to a member to the struct that holds it by subtracting the member's
   byte offset. The static_assert fails the build unless the pointer's target has the member's type
   or is void. */
#define container_of(ptr, type, member)                                              \
	({                                                                           \
		void *__mptr = (void *)(ptr);                                        \
		static_assert(__same_type(*(ptr), ((type *)0)->member) ||            \
				      __same_type(*(ptr), void),                     \
			      "pointer type mismatch in container_of()");            \
		((type *)(__mptr - offsetof(type, member)));                         \
	})

#endif
