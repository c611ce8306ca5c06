/*
 * fixture_board.c - a register block that remembers what the driver wrote:
 * control bits set through word 5 and cleared through word 6, other words
 * stored as written and read back.
 */
#include <stdint.h>
#include <string.h>

#include "hostk.h"
#include "driver_fixture.h"

/* Simulates the board's register window for driver tests: board_regs_register zeroes the shared
   regs block and hands fpga_read and fpga_write to the host MMIO layer, so the driver's accesses
   land in this static state, which the drv_ accessors let a test read and poke directly. A write
   at 0x14 ORs bits into ctrl and is logged, a write at 0x18 clears them, and every other offset is
   stored in one of 16 words. */
#define MAX_SET_WRITES 64

static struct {
	uint32_t word[16];
	uint32_t ctrl;
	uint32_t set_writes[MAX_SET_WRITES];
	unsigned int n_set_writes;
} regs;

static uint32_t fpga_read(void *opaque, uint64_t offset, unsigned int width)
{
	(void)opaque;
	(void)width;
	/* A read at 0x14 returns word 5, not ctrl; offsets wrap, so 0x44 gives (0x44/4)&15 = word 1. */
	return regs.word[(offset / 4) & 15];
}

static void fpga_write(void *opaque, uint64_t offset, uint32_t value, unsigned int width)
{
	(void)opaque;
	(void)width;
	switch (offset) {
	case 0x14:
		regs.ctrl |= value;
		/* Only the first 64 set writes are logged; later ones still change ctrl. */
		if (regs.n_set_writes < MAX_SET_WRITES)
			regs.set_writes[regs.n_set_writes++] = value;
		break;
	case 0x18:
		regs.ctrl &= ~value;
		break;
	default:
		regs.word[(offset / 4) & 15] = value;
		break;
	}
}

int board_regs_register(void)
{
	memset(&regs, 0, sizeof(regs));
	return hostk_mmio_register(FIXTURE_FPGA_PHYS, FIXTURE_FPGA_SIZE, fpga_read, fpga_write, NULL);
}

void board_regs_unregister(void)
{
	hostk_mmio_unregister(FIXTURE_FPGA_PHYS);
}

uint32_t drv_ctrl_bits(void)
{
	return regs.ctrl;
}

uint32_t drv_reg_word(unsigned int offset)
{
	return regs.word[(offset / 4) & 15];
}

void drv_reg_set_word(unsigned int offset, uint32_t value)
{
	regs.word[(offset / 4) & 15] = value;
}

unsigned int drv_enc_reg_set_writes(uint32_t *out, unsigned int max)
{
	unsigned int i;

	for (i = 0; i < regs.n_set_writes && i < max; i++)
		out[i] = regs.set_writes[i];
	/* Returns the logged count even when it exceeds max, so a caller can tell that out was too
	   short. */
	return regs.n_set_writes;
}
