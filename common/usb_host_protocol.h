/*
 * usb_host_protocol.h - the host end of the USB gadget stand-in.
 *
 * On a development machine the USB printer gadget is a stand-in inside the
 * simulator: the print server reaches its device at the root's
 * "/dev/tavo-usb" (device socket protocol, devsock_protocol.h), and a host
 * tool reaches the cable's other end at the root's USB_HOST_SOCKET. Over
 * that stream both sides send messages: a _UsbHostMsg_ header, then length
 * bytes.
 *
 *   host -> gadget                         gadget -> host
 *   USBHOST_BYTES  bytes for the printer   USBHOST_BYTES  bytes the printer wrote
 *   USBHOST_PAGE   60-byte page header,    USBHOST_PAGE   u32: buffer index taken,
 *                  then its pixels                        or USBHOST_REFUSED
 *   USBHOST_FILE   a file's bytes, placed  USBHOST_FILE   u32: 0, or USBHOST_REFUSED
 *                  where the first USB
 *                  page header points
 *   USBHOST_MASK   (nothing)               USBHOST_MASK   u32: downloaded_mask
 *
 * Words are little-endian. One host at a time; a second waits.
 */
#ifndef TAVOLIN_USB_HOST_PROTOCOL_H
#define TAVOLIN_USB_HOST_PROTOCOL_H

#include "printer_info.h"

#define USB_HOST_SOCKET         "/run/tavo-usb.host"
#define USBHOST_MAGIC           0x48555654u     /* "TVUH" */
#define USBHOST_REFUSED         0xFFFFFFFFu
#define USBHOST_MAX_PAYLOAD     0x01000000u     /* 16 MB: one page slot */

enum usbhost_kind {
	USBHOST_BYTES = 1,
	USBHOST_PAGE  = 2,
	USBHOST_FILE  = 3,
	USBHOST_MASK  = 4,
};

struct _UsbHostMsg_ {
	uint32_t magic;         /* 0: USBHOST_MAGIC */
	uint32_t kind;          /* 4: enum usbhost_kind */
	uint32_t length;        /* 8: bytes that follow */
} PI_PACKED;

PI_CHECK_SIZE(_UsbHostMsg_, 12);
PI_CHECK_OFFSET(_UsbHostMsg_, kind, 4);
PI_CHECK_OFFSET(_UsbHostMsg_, length, 8);

#endif /* TAVOLIN_USB_HOST_PROTOCOL_H */
