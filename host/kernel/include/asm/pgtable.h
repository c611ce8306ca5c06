/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _ASM_PGTABLE_H
#define _ASM_PGTABLE_H

#include <asm/page.h>

#include "hostk_impl.h"

#define _PAGE_PWT 0x008UL
#define _PAGE_PCD 0x010UL

#define pgprot_val(x) ((x).pgprot)
#define __pgprot(x) ((pgprot_t){ (x) })
/* Recorded only: the host's mappings are ordinary shared memory. */
#define pgprot_noncached(prot) __pgprot(pgprot_val(prot) | _PAGE_PCD)
#define pgprot_writecombine(prot) __pgprot(pgprot_val(prot) | _PAGE_PWT)

#endif
