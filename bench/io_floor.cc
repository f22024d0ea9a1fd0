// The I/O floor of one tool run: read the input file whole, then write the
// given number of bytes to the output through a buffered stream, as the
// tools do. io_floor input output byte_count
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: io_floor input output byte_count\n", stderr);
    return 2;
  }
  std::FILE* input = std::fopen(argv[1], "rb");
  if (input == nullptr) return 1;
  std::fseek(input, 0, SEEK_END);
  long length = std::ftell(input);
  std::fseek(input, 0, SEEK_SET);
  std::vector<char> image(static_cast<size_t>(length) + 1);
  if (std::fread(image.data(), 1, static_cast<size_t>(length), input) != static_cast<size_t>(length)) return 1;
  std::fclose(input);

  std::FILE* output = std::fopen(argv[2], "wb");
  if (output == nullptr) return 1;
  long remaining = std::atol(argv[3]);
  std::vector<char> block(65536, 'x');
  for (size_t i = 0; i < block.size(); ++i) block[i] = image[i % static_cast<size_t>(length + 1)];
  while (remaining > 0) {
    size_t chunk = static_cast<size_t>(remaining < 65536 ? remaining : 65536);
    if (std::fwrite(block.data(), 1, chunk, output) != chunk) return 1;
    remaining -= static_cast<long>(chunk);
  }
  return std::fclose(output) == 0 ? 0 : 1;
}
