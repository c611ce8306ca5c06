/*
 * devsock_protocol.h - "/dev/enc-pwm" over a Unix socket.
 *
 * On a development machine the mechanism driver runs inside the simulator,
 * which serves its device as a Unix stream socket at the (redirected) path
 * "/dev/enc-pwm". The print server's device client speaks this small request
 * protocol there in place of the system calls on the character device; each
 * request carries one call and gets one reply, in order:
 *
 *   write(bytes)          DEVSOCK_WRITE  payload: the record bytes
 *                                        reply result: write()'s result
 *   ioctl(number, arg)    DEVSOCK_IOCTL  number; value: the argument itself
 *                                        (DEVSOCK_ARG_VALUE), payload: the
 *                                        block in (DEVSOCK_ARG_IN)
 *                                        reply result: ioctl()'s result,
 *                                        payload: the block out (DEVSOCK_ARG_OUT)
 *   read(count)           DEVSOCK_READ   value: count
 *                                        reply result: read()'s result,
 *                                        payload: the bytes read
 *   poll(timeout)         DEVSOCK_POLL   value: time-out in ms (signed; < 0 waits)
 *                                        reply result: the revents mask
 *   map                   DEVSOCK_MAP    reply result 0, payload _DevSockMap_,
 *                                        and the region's memfd attached to the
 *                                        reply header as SCM_RIGHTS
 *
 * Negative results are -errno. The argument of each ioctl, its direction and
 * size, follow from the ioctl number (devsock_ioctl_arg, from the driver's
 * ioctl table); the payload length is checked against it on both ends.
 * The client maps the memfd itself: region offset X is memfd offset X, so the
 * block view is (0, PI_BLOCK_SIZE) and the print area view
 * (PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE), as with mmap() on the device.
 * All words are little-endian.
 */
#ifndef TAVOLIN_DEVSOCK_PROTOCOL_H
#define TAVOLIN_DEVSOCK_PROTOCOL_H

#include "printer_info.h"

#define DEVSOCK_MAGIC           0x53445654u     /* "TVDS" */

/*
 * The USB printer gadget's device "/dev/tavo-usb" speaks the same protocol
 * (write, read, poll and these two ioctls; no map). Its numbers are plain,
 * as the gadget driver defines them, and lie apart from the mechanism
 * driver's 1..21.
 */
#define USB_STOP_PRINT          100     /* argument 0 */
#define USB_GET_QUEUE_COUNT     101     /* fills a 32-bit int */
#define DEVSOCK_MAX_PAYLOAD     (PI_CAPTURE_SIZE)

enum devsock_op {
	DEVSOCK_WRITE   = 1,
	DEVSOCK_IOCTL   = 2,
	DEVSOCK_READ    = 3,
	DEVSOCK_POLL    = 4,
	DEVSOCK_MAP     = 5,
};

struct _DevSockRequest_ {
	uint32_t magic;         /* 0: DEVSOCK_MAGIC */
	uint32_t op;            /* 4: enum devsock_op */
	uint32_t number;        /* 8: ioctl number */
	uint32_t value;         /* 12: ioctl value, read count, poll time-out */
	uint32_t length;        /* 16: payload bytes that follow */
} PI_PACKED;

struct _DevSockReply_ {
	uint32_t magic;         /* 0: DEVSOCK_MAGIC */
	uint32_t op;            /* 4: the request's op */
	int32_t  result;        /* 8: the call's result or -errno */
	uint32_t length;        /* 12: payload bytes that follow */
} PI_PACKED;

struct _DevSockMap_ {
	uint32_t region_size;   /* 0: bytes of the memfd (PI_REGION_SIZE) */
	uint32_t block_offset;  /* 4: 0 */
	uint32_t block_length;  /* 8: PI_BLOCK_SIZE */
	uint32_t area_offset;   /* 12: PI_PRINT_AREA_OFFSET */
	uint32_t area_length;   /* 16: PI_PRINT_AREA_SIZE */
} PI_PACKED;

enum devsock_arg {
	DEVSOCK_ARG_NONE  = 0,  /* the argument is not used */
	DEVSOCK_ARG_VALUE = 1,  /* the argument is the value itself */
	DEVSOCK_ARG_IN    = 2,  /* points at size bytes the driver reads */
	DEVSOCK_ARG_OUT   = 3,  /* points at size bytes the driver fills */
};

struct devsock_ioctl_shape {
	enum devsock_arg dir;
	uint32_t size;
};

/* What the argument of each ioctl of the device is. */
static inline struct devsock_ioctl_shape devsock_ioctl_arg(uint32_t number)
{
	struct devsock_ioctl_shape s = { DEVSOCK_ARG_NONE, 0 };

	switch (number) {
	case PWM_DUTY_SET:
		s.dir = DEVSOCK_ARG_VALUE;
		break;
	case START_CARRIAGE_MOVE:
	case STOP_CARRIAGE_MOVE:
	case SET_PRT_PARAM:
		s.dir = DEVSOCK_ARG_IN;
		s.size = sizeof(struct PWM_data);
		break;
	case FEED_AND_CUT:
		s.dir = DEVSOCK_ARG_IN;
		s.size = sizeof(uint32_t);
		break;
	case GET_PRT_PARAM:
		s.dir = DEVSOCK_ARG_OUT;
		s.size = sizeof(struct PWM_data);
		break;
	case USB_STOP_PRINT:
		s.dir = DEVSOCK_ARG_VALUE;
		break;
	case USB_GET_QUEUE_COUNT:
	case GET_BUSY:
	case GET_PRINTED_SWATH:
		s.dir = DEVSOCK_ARG_OUT;
		s.size = sizeof(uint32_t);
		break;
	case GET_DEBUG_COUNT:
		s.dir = DEVSOCK_ARG_OUT;
		s.size = sizeof(struct debug_count);
		break;
	case GET_DEBUG_INFO:
		s.dir = DEVSOCK_ARG_OUT;
		s.size = PI_CAPTURE_SIZE;
		break;
	case GET_SENSOR:
		s.dir = DEVSOCK_ARG_OUT;
		s.size = sizeof(struct sensor_answer);
		break;
	case GET_SPARE_INFO:
		s.dir = DEVSOCK_ARG_OUT;
		s.size = SPARE_INFO_LEN;
		break;
	case GET_TSR_TEMP:
		s.dir = DEVSOCK_ARG_OUT;
		s.size = sizeof(struct tsr_temp);
		break;
	default:        /* 1, 3..8, 12 and other numbers take nothing */
		break;
	}
	return s;
}

PI_CHECK_SIZE(_DevSockRequest_, 20);
PI_CHECK_OFFSET(_DevSockRequest_, op, 4);
PI_CHECK_OFFSET(_DevSockRequest_, number, 8);
PI_CHECK_OFFSET(_DevSockRequest_, value, 12);
PI_CHECK_OFFSET(_DevSockRequest_, length, 16);
PI_CHECK_SIZE(_DevSockReply_, 16);
PI_CHECK_OFFSET(_DevSockReply_, op, 4);
PI_CHECK_OFFSET(_DevSockReply_, result, 8);
PI_CHECK_OFFSET(_DevSockReply_, length, 12);
PI_CHECK_SIZE(_DevSockMap_, 20);
PI_CHECK_OFFSET(_DevSockMap_, block_offset, 4);
PI_CHECK_OFFSET(_DevSockMap_, area_offset, 12);
PI_CHECK_OFFSET(_DevSockMap_, area_length, 16);

#endif /* TAVOLIN_DEVSOCK_PROTOCOL_H */
