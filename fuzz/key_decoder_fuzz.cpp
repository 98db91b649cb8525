// libFuzzer target: arbitrary bytes through the key decoder, consumed as the
// terminal backend consumes its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace {

using platform::decode_key;
using platform::Decoded;
using platform::Match;

void check(bool condition) {
  if (!condition) std::abort();
}

void check_consumed(const Decoded& decoded, std::string_view bytes) {
  check(decoded.match != Match::partial);
  check(decoded.length > 0 && decoded.length <= bytes.size());
  check((decoded.match == Match::complete) == (decoded.key != 0));
}

// Every byte is used up; a partial result is settled by the input going quiet.
void consume(std::string_view bytes, bool quiet) {
  while (!bytes.empty()) {
    Decoded decoded = decode_key(bytes, quiet);
    if (decoded.match == Match::partial) {
      check(!quiet);
      decoded = decode_key(bytes, true);
    }
    check_consumed(decoded, bytes);
    bytes.remove_prefix(decoded.length);
  }
}

// What the decoder settled on for the first bytes stands when more bytes follow,
// so a read that splits the input changes nothing.
void check_prefixes(std::string_view bytes) {
  constexpr std::size_t longest_prefix = 40;
  const Decoded whole = decode_key(bytes, false);
  for (std::size_t cut = 1; cut < bytes.size() && cut <= longest_prefix; ++cut) {
    const Decoded head = decode_key(bytes.substr(0, cut), false);
    if (head.match == Match::partial) continue;
    check(head.match == whole.match && head.key == whole.key && head.length == whole.length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  consume(bytes, false);
  consume(bytes, true);
  check_prefixes(bytes);
  return 0;
}
