/* The I/O floor of one tool run: read the input file whole, then write the
   given number of bytes to the output through a buffered stream, as the
   tools do. A C program on the C library alone, so that its own start-up costs
   only what the system's does. With "sync" the output is replaced as a replace
   must be to survive a crash, as the tools do: the bytes go to a temporary
   file beside it, which is synced to disk, closed and renamed into place, so
   that the cost of that one safe replace can be told apart from everything
   else.
   io_floor input output byte_count [sync] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifndef _WIN32
#include <unistd.h>
#endif

enum { kBlockSize = 65536 };

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && strcmp(argv[4], "sync") == 0)) {
    fputs("usage: io_floor input output byte_count [sync]\n", stderr);
    return 2;
  }
  FILE* input = fopen(argv[1], "rb");
  if (input == NULL) return 1;
  fseek(input, 0, SEEK_END);
  long length = ftell(input);
  fseek(input, 0, SEEK_SET);
  if (length < 0) return 1;
  char* image = malloc((size_t)length + 1);
  if (image == NULL || fread(image, 1, (size_t)length, input) != (size_t)length) return 1;
  image[length] = 0;
  fclose(input);

  int replace = argc == 5;
  char* written = argv[2];
  if (replace) {
    written = malloc(strlen(argv[2]) + sizeof ".floor-partial");
    if (written == NULL) return 1;
    strcpy(written, argv[2]);
    strcat(written, ".floor-partial");
  }
  FILE* output = fopen(written, "wb");
  if (output == NULL) return 1;
  long remaining = atol(argv[3]);
  static char block[kBlockSize];
  for (size_t i = 0; i < kBlockSize; ++i) block[i] = image[i % ((size_t)length + 1)];
  while (remaining > 0) {
    size_t chunk = (size_t)(remaining < kBlockSize ? remaining : kBlockSize);
    if (fwrite(block, 1, chunk, output) != chunk) return 1;
    remaining -= (long)chunk;
  }
  free(image);
#ifndef _WIN32
  if (replace && (fflush(output) != 0 || fsync(fileno(output)) != 0)) return 1;
#endif
  if (fclose(output) != 0) return 1;
  if (replace) {
#ifdef _WIN32
    remove(argv[2]);
#endif
    if (rename(written, argv[2]) != 0) return 1;
    free(written);
  }
  return 0;
}
