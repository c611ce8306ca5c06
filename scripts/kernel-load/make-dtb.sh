#!/usr/bin/env bash
# make-dtb.sh <out.dtb> <pool size>: qemu's "virt" board (its own tree, as
# qemu makes it for these options) plus what the printer's board has for the
# driver, in RAM where the board has the FPGA:
#   - the driver's memory-region, a reusable CMA pool at 0x50000000 of the
#     given size (a pool must be a multiple of 8 MB here: MAX_ORDER 12; any
#     other size leaves it unusable, which the driver must refuse cleanly);
#   - its register block in a no-map reserved piece of RAM at 0x7fe00000, so
#     reads and writes hit plain RAM;
#   - two GIC SPIs that no qemu device uses (100, 101), rising edge;
#   - its "<name>-gpios" lines, in the driver's table order, on two 32-line
#     basic-mmio GPIO controllers in the same reserved RAM.
#   QOPTS  qemu's machine options (as kernel-load.sh boots it)   SRC  the checkout
set -euo pipefail
out=${1:?usage: make-dtb.sh OUT.dtb POOL_SIZE}
pool=${2:?usage: make-dtb.sh OUT.dtb POOL_SIZE}
SRC=${SRC:?set SRC to the checkout}
QOPTS=${QOPTS:?set QOPTS to the qemu machine options}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2086
qemu-system-arm ${QOPTS/-M virt,/-M virt,dumpdtb=$tmp/virt.dtb,} -nographic -nodefaults >"$tmp/qemu.log" 2>&1 ||
  { cat "$tmp/qemu.log"; echo "make-dtb: qemu could not write its device tree" >&2; exit 1; }
dtc -q -I dtb -O dts -o "$tmp/virt.dts" "$tmp/virt.dtb"
names=$(sed -n 's/^\t\[LINE_[A-Z0-9_]*\] *= { "\([a-z0-9-]*\)".*/\1/p' "$SRC/driver/gpio_lines.c")
count=$(echo "$names" | grep -c .)
[ "$count" -ge 1 ] && [ "$count" -le 64 ] ||
  { echo "make-dtb: found $count line names in driver/gpio_lines.c" >&2; exit 1; }
{
  cat "$tmp/virt.dts"
  cat <<DTS
/ {
	reserved-memory {
		#address-cells = <2>;
		#size-cells = <2>;
		ranges;
		printer_cma: printer-cma@50000000 {
			compatible = "shared-dma-pool";
			reusable;
			reg = <0x0 0x50000000 0x0 $pool>;
		};
		board_fpga: board-fpga@7fe00000 {
			reg = <0x0 0x7fe00000 0x0 0x00100000>;
			no-map;
		};
	};
	gpio_a: gpio@7fe10000 {
		compatible = "brcm,bcm6345-gpio";
		reg = <0x0 0x7fe10000 0x0 0x4>;
		reg-names = "dat";
		gpio-controller;
		#gpio-cells = <2>;
	};
	gpio_b: gpio@7fe10004 {
		compatible = "brcm,bcm6345-gpio";
		reg = <0x0 0x7fe10004 0x0 0x4>;
		reg-names = "dat";
		gpio-controller;
		#gpio-cells = <2>;
	};
	enc-pwm@7fe00000 {
		compatible = "xlnx,enc-pwm-int-1.0";
		reg = <0x0 0x7fe00000 0x0 0x1000>;
		interrupts = <0 100 1>, <0 101 1>;
		memory-region = <&printer_cma>;
DTS
  i=0
  for n in $names; do
    if [ $i -lt 32 ]; then echo "		$n-gpios = <&gpio_a $i 0>;"
    else echo "		$n-gpios = <&gpio_b $((i - 32)) 0>;"; fi
    i=$((i + 1))
  done
  printf '\t};\n};\n'
} >"$tmp/board.dts"
dtc -q -I dts -O dtb -o "$out" "$tmp/board.dts"
