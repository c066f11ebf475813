// The payload's word scramble: each whole 32-bit little-endian word XORed with
// the key, a tail of 1 to 3 bytes left as it is. It undoes itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Scrambles (or unscrambles) `size` payload bytes in place. Words are counted
// from `data`, so a payload handled in pieces must be cut at multiples of 4;
// only the last piece may have a tail.
void ScramblePayload(std::uint8_t* data, std::size_t size, std::uint32_t key);
