// SPDX-License-Identifier: MIT
// A folder shown read-only through FUSE, every lookup, open and read delayed by a set time:
// a stand-in for a network share or a card reader, where each request waits for the device.
// Requests are served in parallel, as such devices and shares serve them.
//
// Usage: slow_folder SOURCE MOUNTPOINT DELAY_MS [FUSE OPTIONS...]
// Unmount with `fusermount3 -u MOUNTPOINT`.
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
#include <time.h>
#include <unistd.h>

static char source[PATH_MAX];
static long delayMicroseconds;

static void Wait(void) {
  struct timespec pause = {delayMicroseconds / 1000000, (delayMicroseconds % 1000000) * 1000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

static void SourcePath(char* out, const char* path) {
  snprintf(out, PATH_MAX, "%s%s", source, path);
}

static void* Init(struct fuse_conn_info* connection, struct fuse_config* config) {
  (void)connection;
  // Every request reaches us: the kernel keeps no attributes or pages of its own, as with a
  // share whose contents can change under it.
  config->attr_timeout = 0;
  config->entry_timeout = 0;
  config->negative_timeout = 0;
  config->direct_io = 1;
  return NULL;
}

static int GetAttributes(const char* path, struct stat* status, struct fuse_file_info* file) {
  (void)file;
  char full[PATH_MAX];
  SourcePath(full, path);
  Wait();
  if (lstat(full, status) != 0) return -errno;
  status->st_mode &= ~(mode_t)0222;
  return 0;
}

static int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* file, enum fuse_readdir_flags flags) {
  (void)offset;
  (void)file;
  (void)flags;
  char full[PATH_MAX];
  SourcePath(full, path);
  Wait();
  DIR* folder = opendir(full);
  if (folder == NULL) return -errno;
  struct dirent* entry;
  while ((entry = readdir(folder)) != NULL) {
    struct stat status;
    memset(&status, 0, sizeof status);
    status.st_ino = entry->d_ino;
    status.st_mode = (mode_t)(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &status, 0, 0) != 0) break;
  }
  closedir(folder);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* file) {
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  char full[PATH_MAX];
  SourcePath(full, path);
  Wait();
  const int fd = open(full, O_RDONLY);
  if (fd < 0) return -errno;
  file->fh = (uint64_t)fd;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* file) {
  (void)path;
  Wait();
  const ssize_t got = pread((int)file->fh, buffer, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int Release(const char* path, struct fuse_file_info* file) {
  (void)path;
  close((int)file->fh);
  return 0;
}

static const struct fuse_operations kOperations = {
    .init = Init,
    .getattr = GetAttributes,
    .readdir = ReadFolder,
    .open = Open,
    .read = Read,
    .release = Release,
};

int main(int argc, char* argv[]) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s SOURCE MOUNTPOINT DELAY_MS [FUSE OPTIONS...]\n", argv[0]);
    return 2;
  }
  if (realpath(argv[1], source) == NULL) {
    perror(argv[1]);
    return 2;
  }
  delayMicroseconds = (long)(atof(argv[3]) * 1000);
  // fuse_main sees: program, mount point, then the options given after the delay.
  char* fuseArguments[64];
  int count = 0;
  fuseArguments[count++] = argv[0];
  fuseArguments[count++] = argv[2];
  fuseArguments[count++] = "-o";
  fuseArguments[count++] = "ro,default_permissions,fsname=slow_folder";
  for (int k = 4; k < argc && count < 63; ++k) fuseArguments[count++] = argv[k];
  fuseArguments[count] = NULL;
  return fuse_main(count, fuseArguments, &kOperations, NULL);
}
