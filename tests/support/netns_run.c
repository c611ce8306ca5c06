/*
 * netns_run: runs a test program in a network namespace of its own, with its
 * loopback up, so tests that listen on the printer's fixed ports (9999, 9100,
 * 8080) can run side by side instead of one after another.
 *
 *   netns_run --probe          exits 0 when this machine lets us make one
 *   netns_run program [args]   runs program there (exit status: the program's),
 *                              with TAVOLIN_NETNS=1 in its environment: a test
 *                              may then change its namespace's network
 *
 * The namespace goes with the last process in it; nothing outside it changes.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <net/if.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

static int loopback_up(void)
{
    struct ifreq ifr;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    memset(&ifr, 0, sizeof(ifr));
    strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    int rc = ioctl(fd, SIOCGIFFLAGS, &ifr);
    if (rc == 0) {
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        rc = ioctl(fd, SIOCSIFFLAGS, &ifr);
    }
    int saved = errno;
    close(fd);
    errno = saved;
    return rc;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: netns_run --probe | program [args...]\n");
        return 2;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        fprintf(stderr, "netns_run: no network namespace of our own: %s\n", strerror(errno));
        return 125;
    }
    if (loopback_up() != 0) {
        fprintf(stderr, "netns_run: loopback of the new namespace not up: %s\n", strerror(errno));
        return 125;
    }
    if (strcmp(argv[1], "--probe") == 0)
        return 0;
    setenv("TAVOLIN_NETNS", "1", 1);
    execvp(argv[1], argv + 1);
    fprintf(stderr, "netns_run: cannot run %s: %s\n", argv[1], strerror(errno));
    return 127;
}
