#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PELMORAND_BYTE_SEARCH_SSE2 1
#endif

namespace pelmorand {

// The one byte search of the links layer: the offset of the first byte in data[from, size) that
// is one of `Bytes`, or `size`. Lists are long runs of ordinary characters, so this is where the
// item reader and the link scan spend their time.
//
// One byte goes to memchr, which every C library vectorises (with AVX2 where the processor has
// it). Two or three bytes, which memchr cannot look for at once, are tested 16 at a time with
// SSE2 (part of every x86-64 processor), elsewhere 8 at a time in a 64-bit word.
template <char... Bytes>
size_t find_any(const char* data, size_t from, size_t size) {
    static_assert(sizeof...(Bytes) >= 1 && sizeof...(Bytes) <= 3);
    if (from >= size) return size;
    if constexpr (sizeof...(Bytes) == 1) {
        const void* hit = std::memchr(data + from, Bytes..., size - from);
        return hit == nullptr ? size : static_cast<size_t>(static_cast<const char*>(hit) - data);
    } else {
        size_t i = from;
#ifdef PELMORAND_BYTE_SEARCH_SSE2
        while (i + 16 <= size) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i hits = (... | _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
            if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
            i += 16;
        }
#else
        constexpr uint64_t kOnes = 0x0101010101010101ULL;
        constexpr uint64_t kHighs = 0x8080808080808080ULL;
        const auto has = [](uint64_t word, unsigned char b) {
            const uint64_t x = word ^ (kOnes * b);
            return (x - kOnes) & ~x & kHighs;
        };
        while (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            if ((... | has(word, static_cast<unsigned char>(Bytes))) != 0) break;
            i += 8;
        }
#endif
        while (i < size && ((data[i] != Bytes) && ...)) ++i;
        return i;
    }
}

}  // namespace pelmorand
