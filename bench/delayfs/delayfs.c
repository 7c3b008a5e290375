/* A passthrough of one folder with a fixed delay on every request: a
 * stand-in for a network share, where each listing and lookup waits on a
 * round trip. Usage: delayfs SOURCE MOUNTPOINT DELAY_US [fuse options]
 * (add -f to stay in the foreground). Read-only. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Set once in main before fuse_main starts and only read afterwards, so request handlers can share
   it without a lock. */
static const char *source;
static unsigned delay_us;

/* FUSE hands in paths that start with "/", counted from the mount root, so joining needs no
   separator: source "/srv/pics" and path "/a/b.png" give "/srv/pics/a/b.png". The caller's buffer
   must hold PATH_MAX bytes. */
static void full_path(char out[PATH_MAX], const char *path) {
  snprintf(out, PATH_MAX, "%s%s", source, path);
}

static void round_trip(void) {
  if (delay_us > 0) usleep(delay_us);
}

static void *delay_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  (void)conn;
  /* Passes on the inode numbers that getattr and readdir fill in; otherwise libfuse would put its
     own in their place. */
  cfg->use_ino = 1;
  /* Every request goes to the "server": nothing is kept by the kernel. */
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  /* Covers names that were not found: asking again for a missing file costs a round trip too. */
  cfg->negative_timeout = 0;
  return NULL;
}

static int delay_getattr(const char *path, struct stat *st,
                         struct fuse_file_info *fi) {
  (void)fi;
  char p[PATH_MAX];
  full_path(p, path);
  round_trip();
  /* lstat reports a link as a link, so the kernel follows it through delay_readlink and pays for
     that trip as well. FUSE expects failures as negated errno values. */
  return lstat(p, st) == 0 ? 0 : -errno;
}

static int delay_readlink(const char *path, char *buf, size_t size) {
  char p[PATH_MAX];
  full_path(p, path);
  round_trip();
  /* readlink writes no terminator; the byte held back by size - 1 is where the NUL goes, even when
     the target is cut. */
  ssize_t n = readlink(p, buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

static int delay_opendir(const char *path, struct fuse_file_info *fi) {
  char p[PATH_MAX];
  full_path(p, path);
  round_trip();
  DIR *dir = opendir(p);
  if (dir == NULL) return -errno;
  /* The handle carries the DIR pointer to delay_readdir and delay_releasedir, which cast it back;
     the stream stays open until releasedir. */
  fi->fh = (uint64_t)(uintptr_t)dir;
  return 0;
}

static int delay_readdir(const char *path, void *buf, fuse_fill_dir_t fill,
                         off_t offset, struct fuse_file_info *fi,
                         enum fuse_readdir_flags flags) {
  (void)path;
  (void)offset;
  (void)flags;
  DIR *dir = (DIR *)(uintptr_t)fi->fh;
  round_trip();
  /* fill gets offset 0 below, so each call lists from the start. Without the rewind, a second read
     of the same handle would find the stream at its end. */
  rewinddir(dir);
  struct dirent *entry;
  while ((entry = readdir(dir)) != NULL) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = entry->d_ino;
    /* Only the type bits are set: DT_DIR, 4, becomes 0040000. Permissions stay 0 and have to come
       from getattr. */
    st.st_mode = (mode_t)DTTOIF(entry->d_type);
    if (fill(buf, entry->d_name, &st, 0, 0)) break;
  }
  return 0;
}

static int delay_releasedir(const char *path, struct fuse_file_info *fi) {
  (void)path;
  closedir((DIR *)(uintptr_t)fi->fh);
  return 0;
}

static int delay_open(const char *path, struct fuse_file_info *fi) {
  char p[PATH_MAX];
  full_path(p, path);
  round_trip();
  /* With these two flags masked out, opening cannot create a file in the source or empty one. */
  int fd = open(p, fi->flags & ~(O_CREAT | O_TRUNC));
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int delay_read(const char *path, char *buf, size_t size, off_t offset,
                      struct fuse_file_info *fi) {
  (void)path;
  round_trip();
  /* pread takes its own offset, so reads sharing one descriptor do not move each other's position.
     At the end of the file it returns 0. */
  ssize_t n = pread((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int delay_release(const char *path, struct fuse_file_info *fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static const struct fuse_operations operations = {
    .init = delay_init,
    .getattr = delay_getattr,
    .readlink = delay_readlink,
    .opendir = delay_opendir,
    .readdir = delay_readdir,
    .releasedir = delay_releasedir,
    .open = delay_open,
    .read = delay_read,
    .release = delay_release,
};

int main(int argc, char *argv[]) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s SOURCE MOUNTPOINT DELAY_US [fuse options]\n",
            argv[0]);
    return 2;
  }
  static char resolved[PATH_MAX];
  /* Must happen before fuse_main, which changes the working directory to "/" when it goes to the
     background; a relative SOURCE would then stop resolving. */
  if (realpath(argv[1], resolved) == NULL) {
    perror(argv[1]);
    return 2;
  }
  source = resolved;
  delay_us = (unsigned)strtoul(argv[3], NULL, 10);
  /* fuse_main sees: program, mountpoint, then the fuse options. */
  char *fuse_argv[argc];
  /* SOURCE and DELAY_US are left out, so argc slots are enough: "delayfs /src /mnt 500 -f" becomes
     "delayfs /mnt -f". */
  int fuse_argc = 0;
  fuse_argv[fuse_argc++] = argv[0];
  fuse_argv[fuse_argc++] = argv[2];
  for (int i = 4; i < argc; ++i) fuse_argv[fuse_argc++] = argv[i];
  return fuse_main(fuse_argc, fuse_argv, &operations, NULL);
}
