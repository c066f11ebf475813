/* libcfgcodec: the configuration codec for C and every language that calls C.
 *
 * An encoded configuration file is a 2-byte signature (0x8A 0xC3), the CRC-32
 * of the payload as stored (4 bytes, least significant first) and the
 * payload: the plain bytes, each whole 32-bit little-endian word XORed with a
 * key, a 1 to 3 byte tail as it is.
 *
 * Plain functions, no initialisation: each call stands alone and may run on
 * any thread at once with any other, except on the same pieces handle. The
 * library reads no environment variable, installs no signal handler, never
 * ends or prints for the process and lets no exception out: every outcome is
 * a cfgcodec_status. Sizes are bytes; text is bytes with a length (a name or
 * value may hold NUL). Memory the library hands out is freed by
 * cfgcodec_free() alone. Every function refuses flag bits it does not know
 * (CFGCODEC_UNKNOWN_FLAGS) and, when it fails, writes nothing to its outputs
 * but a needed size where it says so. */
#ifndef CFGCODEC_H
#define CFGCODEC_H

#include <stddef.h>
#include <stdint.h>

/* CFGCODEC_API: how a function leaves the library, written for the system
 * the library was built for (dllexport and dllimport on Windows). */
#include "cfgcodec_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CFGCODEC_VERSION_MAJOR 1
#define CFGCODEC_VERSION_MINOR 1
#define CFGCODEC_VERSION_PATCH 0
#define CFGCODEC_VERSION_STRING "1.1.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH: 10100 for 1.1.0. */
#define CFGCODEC_VERSION_NUMBER \
  (CFGCODEC_VERSION_MAJOR * 10000L + CFGCODEC_VERSION_MINOR * 100L + CFGCODEC_VERSION_PATCH)

/* The library's version as it runs, which may be newer than the header's. */
CFGCODEC_API const char* cfgcodec_version(void);
CFGCODEC_API long cfgcodec_version_number(void);

/* Every outcome. A value keeps its number and meaning for good; new ones
 * are only ever appended. 1 to 19 are the command line's reasons too. */
typedef enum cfgcodec_status {
  CFGCODEC_OK = 0,
  CFGCODEC_INPUT_UNREADABLE = 1,      /* missing, no access, or a read error */
  CFGCODEC_NOT_ENCODED = 2,           /* no 0x8A 0xC3 signature */
  CFGCODEC_HEADER_TRUNCATED = 3,      /* signature present, shorter than the 6-byte header */
  CFGCODEC_CHECKSUM_MISMATCH = 4,     /* the stored CRC-32 differs from the payload's */
  CFGCODEC_OUTPUT_NOT_WRITABLE = 5,   /* the output cannot be created or written */
  CFGCODEC_WRITE_FAILED = 6,          /* writing, flushing or renaming the new file failed */
  CFGCODEC_INPUT_CHANGED = 7,         /* the input grew or shrank while it was read */
  CFGCODEC_INPUT_NOT_REGULAR = 8,     /* a folder, device, FIFO or socket */
  CFGCODEC_KEY_INVALID = 9,           /* not 1 to 8 hexadecimal digits, optional 0x */
  CFGCODEC_OUTPUT_NOT_REGULAR = 10,   /* a device, FIFO or socket stands at the output's name */
  CFGCODEC_INPUT_SIZE_UNKNOWN = 11,   /* a kernel file (/proc, /sys) */
  CFGCODEC_SPOOL_FAILED = 12,         /* no temporary copy could be kept */
  CFGCODEC_OUTPUT_LINK_DANGLING = 13, /* another user's link to nothing: not followed */
  CFGCODEC_OUTPUT_LINK_FOREIGN = 14,  /* another user's link to a file not theirs: not followed */
  CFGCODEC_OUTPUT_LINK_MAGIC = 15,    /* a /proc link naming an open file: not followed */
  CFGCODEC_INPUT_THROUGH_LINK = 16,   /* reached through a symbolic link in a walked folder */
  CFGCODEC_OUTPUT_CHANGED = 17,       /* changed on disk before the rewrite; kept as it is */
  CFGCODEC_INPUT_DEVICE_NAME = 18,    /* Windows: CON, NUL, COM1, ... */
  CFGCODEC_OUTPUT_DEVICE_NAME = 19,
  CFGCODEC_BUFFER_TOO_SMALL = 20,     /* the size needed is in the size out-parameter */
  CFGCODEC_INVALID_ARGUMENT = 21,     /* NULL where something is needed, or with a size */
  CFGCODEC_BUFFERS_OVERLAP = 22,      /* an output overlaps an input */
  CFGCODEC_UNKNOWN_FLAGS = 23,        /* a flag bit this version does not know */
  CFGCODEC_TOO_LARGE = 24,            /* a size no buffer can have */
  CFGCODEC_OUT_OF_MEMORY = 25,
  CFGCODEC_NOT_FOUND = 26,            /* INI: no such section or key */
  CFGCODEC_INI_SET_REFUSED = 27,      /* INI: the setting would change the text's structure */
  CFGCODEC_STOPPED = 28,              /* a callback asked to stop */
  CFGCODEC_PIECES_FINISHED = 29,      /* the pieces handle has given its header already */
  CFGCODEC_INTERNAL_ERROR = 30        /* a fault of the library's own */
} cfgcodec_status;

/* A short reason, the one the command line prints ("checksum mismatch").
 * Never NULL; static text. */
CFGCODEC_API const char* cfgcodec_strerror(cfgcodec_status status);

/* Flags. */
#define CFGCODEC_NO_SYNC 1u  /* files: leave flushing the output to the system */
#define CFGCODEC_INI_CRLF 1u /* cfgcodec_ini_set: CRLF for added lines when the text has none */

#define CFGCODEC_HEADER_SIZE 6u

/* ---- Keys ---------------------------------------------------------------- */

/* The key this build of the library was configured with. */
CFGCODEC_API uint32_t cfgcodec_builtin_key(void);
/* 1 to 8 hexadecimal digits with an optional 0x or 0X, nothing else:
 * CFGCODEC_KEY_INVALID otherwise. */
CFGCODEC_API cfgcodec_status cfgcodec_key_parse(const char* text, size_t length, uint32_t* key);

/* ---- Buffers ------------------------------------------------------------- */

/* The encoded size of `plain_size` plain bytes (plain_size + 6), or 0 when
 * no buffer can be that large. */
CFGCODEC_API size_t cfgcodec_encoded_size(size_t plain_size);

/* Encodes into the caller's buffer `out` of `capacity` bytes; `*out_size`
 * gets the size written, or the size needed with CFGCODEC_BUFFER_TOO_SMALL. */
CFGCODEC_API cfgcodec_status cfgcodec_encode(const void* plain, size_t plain_size, uint32_t key,
                                             unsigned flags, void* out, size_t capacity, size_t* out_size);
/* Decodes likewise. The checksum is proven before a plain byte is written:
 * an unsound buffer leaves `out` untouched. */
CFGCODEC_API cfgcodec_status cfgcodec_decode(const void* encoded, size_t encoded_size, uint32_t key,
                                             unsigned flags, void* out, size_t capacity, size_t* out_size);

/* The same into a buffer the library allocates, `*out` freed by
 * cfgcodec_free() (never NULL on success, even when empty). */
CFGCODEC_API cfgcodec_status cfgcodec_encode_alloc(const void* plain, size_t plain_size, uint32_t key,
                                                   unsigned flags, void** out, size_t* out_size);
CFGCODEC_API cfgcodec_status cfgcodec_decode_alloc(const void* encoded, size_t encoded_size, uint32_t key,
                                                   unsigned flags, void** out, size_t* out_size);

/* Whether a buffer is a sound encoded file: signature, length and checksum.
 * Needs no key (the checksum covers the bytes as stored) and proves nothing
 * more than that. */
CFGCODEC_API cfgcodec_status cfgcodec_check(const void* encoded, size_t encoded_size, unsigned flags);

/* Frees what the library allocated; NULL is nothing to free. */
CFGCODEC_API void cfgcodec_free(void* memory);

/* ---- Pieces -------------------------------------------------------------- */

/* A payload fed in pieces of any size. Each cfgcodec_pieces_feed writes the
 * bytes transformed so far (whole 4-byte words: up to 3 bytes wait for the
 * next piece, so `capacity` of size + 3 always suffices); finish writes the
 * last 1 to 3 bytes and the 6-byte header of the encoded file. Encoding, the
 * header goes in front of what was written; decoding (fed the payload after
 * the header), the caller compares it with the file's own header: the
 * decoded bytes are unproven until they match. */
typedef struct cfgcodec_pieces cfgcodec_pieces;

#define CFGCODEC_ENCODE 0
#define CFGCODEC_DECODE 1

CFGCODEC_API cfgcodec_status cfgcodec_pieces_new(int direction, uint32_t key, unsigned flags,
                                                 cfgcodec_pieces** pieces);
CFGCODEC_API cfgcodec_status cfgcodec_pieces_feed(cfgcodec_pieces* pieces, const void* in, size_t size,
                                                  void* out, size_t capacity, size_t* out_size);
/* `out` takes the last bytes (capacity 3 suffices), `header` the 6 header
 * bytes, `crc` (optional, may be NULL) the payload's CRC-32 as stored. */
CFGCODEC_API cfgcodec_status cfgcodec_pieces_finish(cfgcodec_pieces* pieces, void* out, size_t capacity,
                                                    size_t* out_size, uint8_t header[6], uint32_t* crc);
CFGCODEC_API void cfgcodec_pieces_free(cfgcodec_pieces* pieces);

/* ---- Files --------------------------------------------------------------- */

/* From the file at `input` to the file at `output` (both named; they may be
 * the same file). The output is replaced safely, as the command line replaces
 * it: a failed call leaves it as it was; a replaced file keeps its owner's
 * mode; a link that could be a trap is not followed. Durable when the call
 * returns unless CFGCODEC_NO_SYNC. `system_error`, when not NULL, gets the
 * system's error code behind a failure (errno, or GetLastError on Windows),
 * 0 when there is none. */
CFGCODEC_API cfgcodec_status cfgcodec_encode_file(const char* input, const char* output, uint32_t key,
                                                  unsigned flags, int* system_error);
CFGCODEC_API cfgcodec_status cfgcodec_decode_file(const char* input, const char* output, uint32_t key,
                                                  unsigned flags, int* system_error);
/* Whether the file at `path` is a sound encoded file, as cfgcodec_check. */
CFGCODEC_API cfgcodec_status cfgcodec_check_file(const char* path, unsigned flags, int* system_error);

/* ---- INI text ------------------------------------------------------------ */

/* The rules of the command line's get, set and unset (docs/ini.md): names
 * match without regard to ASCII case, the first match wins, and every byte
 * not changed stays as it was. */

/* The value of `key` in `section`, quotes removed, into `*value` (freed by
 * cfgcodec_free, NUL-terminated beyond `*value_size` for convenience);
 * CFGCODEC_NOT_FOUND when the section or key is missing. */
CFGCODEC_API cfgcodec_status cfgcodec_ini_get(const char* text, size_t text_size, const char* section,
                                              size_t section_size, const char* key, size_t key_size,
                                              unsigned flags, char** value, size_t* value_size);
/* The text with `key` in `section` set to `value`, into `*out` (freed by
 * cfgcodec_free). CFGCODEC_INI_SET_REFUSED for a setting that would change
 * the text's structure, and then, when `reason` is not NULL, the reason in
 * `*reason` (freed by cfgcodec_free). Added lines end as the text's first
 * line does, else LF (CRLF with CFGCODEC_INI_CRLF). */
CFGCODEC_API cfgcodec_status cfgcodec_ini_set(const char* text, size_t text_size, const char* section,
                                              size_t section_size, const char* key, size_t key_size,
                                              const char* value, size_t value_size, unsigned flags,
                                              char** out, size_t* out_size, char** reason);
/* The text without `key` in `section`, or without the whole section when
 * `key` is NULL; CFGCODEC_NOT_FOUND when there is nothing to remove. */
CFGCODEC_API cfgcodec_status cfgcodec_ini_unset(const char* text, size_t text_size, const char* section,
                                                size_t section_size, const char* key, size_t key_size,
                                                unsigned flags, char** out, size_t* out_size);

/* Called once per name, in order; a nonzero return stops the list
 * (CFGCODEC_STOPPED). The name is valid during the call only. */
typedef int (*cfgcodec_name_callback)(void* context, const char* name, size_t name_size);

/* The section names, each once, as they first appear. */
CFGCODEC_API cfgcodec_status cfgcodec_ini_sections(const char* text, size_t text_size, unsigned flags,
                                                   cfgcodec_name_callback callback, void* context);
/* The key names of the first matching section; CFGCODEC_NOT_FOUND without one. */
CFGCODEC_API cfgcodec_status cfgcodec_ini_keys(const char* text, size_t text_size, const char* section,
                                               size_t section_size, unsigned flags,
                                               cfgcodec_name_callback callback, void* context);

#ifdef __cplusplus
}
#endif

#endif /* CFGCODEC_H */
