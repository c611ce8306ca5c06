/*
 * The guest's user program that maps /dev/enc-pwm as the print server does.
 *
 * mapcheck read LEN  maps LEN bytes from offset 0, reads them all, prints the
 *                    block's signature, unmaps.
 * mapcheck map LEN   maps LEN bytes, closes the file, prints the signature,
 *                    waits for /tmp/go, then counts the pages of the mapping
 *                    that show the filler's pattern, writes a mark into each
 *                    and prints the signature again.
 * mapcheck fill MB   fills MB MiB of its own memory with the pattern, creates
 *                    /tmp/filled, waits for /tmp/done, then counts its pages
 *                    that someone else changed.
 * Every wait is bounded (10 minutes); a missing file is an error.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#define PAGE 4096
#define PAT "LEAKLEAKLEAKLEAK"
#define MARK "WRITTEN-BY-MAPCHECK"

static int wait_for(const char *path)
{
	for (int i = 0; i < 6000; i++) {
		if (access(path, F_OK) == 0)
			return 0;
		usleep(100000);
	}
	fprintf(stderr, "mapcheck: no %s after 10 minutes\n", path);
	return -1;
}

/* the block's signature as text: up to its NUL, unprintable bytes as '.' */
static const char *signature(const unsigned char *p)
{
	static char s[17];
	int i;

	for (i = 0; i < 16 && p[i]; i++)
		s[i] = p[i] >= 0x20 && p[i] < 0x7f ? p[i] : '.';
	s[i] = 0;
	return s;
}

static unsigned char *map_device(size_t len)
{
	int fd = open("/dev/enc-pwm", O_RDWR);
	unsigned char *p;

	if (fd < 0) {
		perror("mapcheck: open /dev/enc-pwm");
		return NULL;
	}
	p = mmap(NULL, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	close(fd);
	if (p == MAP_FAILED) {
		perror("mapcheck: mmap");
		return NULL;
	}
	return p;
}

static int do_read(size_t len)
{
	unsigned char *p = map_device(len);
	unsigned sum = 0;

	if (!p)
		return 1;
	for (size_t i = 0; i < len; i++)
		sum += p[i];
	printf("MAPCHECK read %zu bytes, sum %u, signature '%s'\n", len, sum, signature(p));
	return munmap(p, len) == 0 ? 0 : 1;
}

static int do_map(size_t len)
{
	unsigned char *p = map_device(len);
	size_t pages = 0;

	if (!p)
		return 1;
	printf("MAPCHECK mapped %zu bytes, signature '%s'\n", len, signature(p));
	fflush(stdout);
	if (wait_for("/tmp/go"))
		return 1;
	for (size_t off = 0; off + PAGE <= len; off += PAGE)
		if (memcmp(p + off, PAT, 16) == 0) {
			memcpy(p + off, MARK, sizeof(MARK) - 1);
			pages++;
		}
	printf("MAPCHECK after: signature '%s'; pages showing the filler's data: %zu of %zu\n",
	       signature(p), pages, len / PAGE);
	return 0;
}

static int do_fill(size_t mb)
{
	size_t len = mb << 20, changed = 0;
	unsigned char *b = malloc(len);

	if (!b) {
		perror("mapcheck: malloc");
		return 1;
	}
	for (size_t i = 0; i < len; i += 16)
		memcpy(b + i, PAT, 16);
	close(open("/tmp/filled", O_CREAT | O_WRONLY, 0644));
	printf("FILLER filled %zu MiB\n", mb);
	fflush(stdout);
	if (wait_for("/tmp/done"))
		return 1;
	for (size_t off = 0; off < len; off += PAGE)
		if (memcmp(b + off, PAT, 16) != 0)
			changed++;
	printf("FILLER pages of its own memory changed by someone else: %zu of %zu\n", changed,
	       len / PAGE);
	return 0;
}

int main(int argc, char **argv)
{
	if (argc == 3 && strcmp(argv[1], "read") == 0)
		return do_read(strtoul(argv[2], NULL, 0));
	if (argc == 3 && strcmp(argv[1], "map") == 0)
		return do_map(strtoul(argv[2], NULL, 0));
	if (argc == 3 && strcmp(argv[1], "fill") == 0)
		return do_fill(strtoul(argv[2], NULL, 0));
	fprintf(stderr, "usage: mapcheck read LEN | map LEN | fill MB\n");
	return 2;
}
