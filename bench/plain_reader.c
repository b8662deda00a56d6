// SPDX-License-Identifier: MIT
// The floor of reading photos: open each file, read its first 8 KiB and its last 4 KiB,
// close it, nothing else; with THREADS files in flight. What velquist-cli reads per photo,
// without the parse, the log or the page.
//
// Usage: plain_reader THREADS FOLDER
#define _GNU_SOURCE

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** names;
static size_t nameCount;
static size_t nextName;
static const char* folder;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned long long bytesRead;

static void ReadOne(const char* name) {
  char path[PATH_MAX];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  struct stat status;
  char head[8192];
  char tail[4096];
  unsigned long long got = 0;
  if (fstat(fd, &status) == 0) {
    const ssize_t a = pread(fd, head, sizeof head, 0);
    const off_t tailAt = status.st_size > (off_t)sizeof tail ? status.st_size - (off_t)sizeof tail : 0;
    const ssize_t b = pread(fd, tail, sizeof tail, tailAt);
    got = (unsigned long long)(a > 0 ? a : 0) + (unsigned long long)(b > 0 ? b : 0);
  }
  close(fd);
  pthread_mutex_lock(&lock);
  bytesRead += got;
  pthread_mutex_unlock(&lock);
}

static void* Work(void* unused) {
  (void)unused;
  for (;;) {
    pthread_mutex_lock(&lock);
    const size_t index = nextName++;
    pthread_mutex_unlock(&lock);
    if (index >= nameCount) return NULL;
    ReadOne(names[index]);
  }
}

static int ByName(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

int main(int argc, char* argv[]) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s THREADS FOLDER\n", argv[0]);
    return 2;
  }
  const int threads = atoi(argv[1]) > 0 ? atoi(argv[1]) : 1;
  folder = argv[2];
  DIR* listing = opendir(folder);
  if (listing == NULL) {
    perror(folder);
    return 2;
  }
  size_t capacity = 1024;
  names = malloc(capacity * sizeof *names);
  struct dirent* entry;
  while ((entry = readdir(listing)) != NULL) {
    const size_t length = strlen(entry->d_name);
    if (length < 4 || strcmp(entry->d_name + length - 4, ".jpg") != 0) continue;
    if (nameCount == capacity) names = realloc(names, (capacity *= 2) * sizeof *names);
    names[nameCount++] = strdup(entry->d_name);
  }
  closedir(listing);
  qsort(names, nameCount, sizeof *names, ByName);

  pthread_t workers[256];
  const int count = threads < 256 ? threads : 256;
  for (int k = 0; k < count; ++k) pthread_create(&workers[k], NULL, Work, NULL);
  for (int k = 0; k < count; ++k) pthread_join(workers[k], NULL);
  printf("%zu files, %llu bytes read\n", nameCount, bytesRead);
  return 0;
}
