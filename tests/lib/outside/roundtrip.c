/* A program of a project outside cfgcodec's tree, built against an installed
 * copy of the library: it round-trips a buffer, a file and pieces and reads
 * a value, and prints "ok".
 *   roundtrip FOLDER           works in FOLDER
 *   roundtrip encode IN OUT    encodes IN to OUT with the built-in key */
#include <cfgcodec.h>

#include <stdio.h>
#include <string.h>

/* Tries the installed library from plain C and stops at the first step that goes wrong, with a
   message on stderr and exit code 1; wrong arguments give 2. The steps build on each other: the
   buffer encoded first is what the pieces are later compared with, and the file written from the
   same text is encoded, checked and decoded in turn. */
static int fail(const char* what, cfgcodec_status status) {
  fprintf(stderr, "roundtrip: %s: %s\n", what, cfgcodec_strerror(status));
  return 1;
}

/* Returns 1 on success. Buffered text may reach the disk only in fclose, so its result counts;
   "wb" keeps "\n" from becoming "\r\n" on Windows. */
static int write_file(const char* path, const char* text) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  fputs(text, file);
  return fclose(file) == 0;
}

int main(int argc, char** argv) {
  static const char plain[] = "[Net]\nTimeout=30\n";
  unsigned char encoded[64], back[64], header[6], tail[3];
  char in_path[4096], enc_path[4096], out_path[4096];
  size_t size = 0, back_size = 0, part = 0;
  uint32_t key = 0x1234abcdu;
  cfgcodec_pieces* pieces = NULL;
  cfgcodec_status status;
  char* value = NULL;
  FILE* file;

  if (argc == 4 && strcmp(argv[1], "encode") == 0) {
    status = cfgcodec_encode_file(argv[2], argv[3], cfgcodec_builtin_key(), 0, NULL);
    return status == CFGCODEC_OK ? 0 : fail("encode", status);
  }
  if (argc != 2) return 2;
  /* The string compiled in from the header must match the linked library, or the two come from
     different installs. */
  if (strcmp(cfgcodec_version(), CFGCODEC_VERSION_STRING) != 0) return fail("version", CFGCODEC_INTERNAL_ERROR);

  status = cfgcodec_encode(plain, strlen(plain), key, 0, encoded, sizeof encoded, &size);
  if (status != CFGCODEC_OK) return fail("encode", status);
  status = cfgcodec_decode(encoded, size, key, 0, back, sizeof back, &back_size);
  if (status != CFGCODEC_OK) return fail("decode", status);
  /* The status passed is OK because the calls succeeded and only the bytes differ. The length is
     compared first, so memcmp covers the whole text. */
  if (back_size != strlen(plain) || memcmp(back, plain, back_size) != 0) return fail("buffer", CFGCODEC_OK);

  status = cfgcodec_pieces_new(CFGCODEC_ENCODE, key, 0, &pieces);
  if (status != CFGCODEC_OK) return fail("pieces", status);
  status = cfgcodec_pieces_feed(pieces, plain, 5, back, sizeof back, &part);
  if (status == CFGCODEC_OK)
    status = cfgcodec_pieces_feed(pieces, plain + 5, strlen(plain) - 5, back + part, sizeof back - part, &back_size);
  if (status == CFGCODEC_OK) status = cfgcodec_pieces_finish(pieces, tail, sizeof tail, &size, header, NULL);
  /* Freed before the status is looked at, so a failed feed or finish releases the handle too. */
  cfgcodec_pieces_free(pieces);
  if (status != CFGCODEC_OK) return fail("pieces", status);
  /* The 17 bytes come out as 4, then 12, then a tail of 1. From finish on, size is the length of
     the tail and no longer that of the encoded buffer. */
  memcpy(back + part + back_size, tail, size);
  /* The encoded buffer is the 6 bytes of the header followed by the payload, which is as long as
     the plain text. */
  if (memcmp(header, encoded, 6) != 0 || memcmp(back, encoded + 6, strlen(plain)) != 0)
    return fail("pieces differ", CFGCODEC_OK);

  snprintf(in_path, sizeof in_path, "%s/plain.ini", argv[1]);
  snprintf(enc_path, sizeof enc_path, "%s/encoded.ini", argv[1]);
  snprintf(out_path, sizeof out_path, "%s/back.ini", argv[1]);
  if (!write_file(in_path, plain)) return fail(in_path, CFGCODEC_WRITE_FAILED);
  status = cfgcodec_encode_file(in_path, enc_path, key, 0, NULL);
  /* The check takes no key: it works on the encoded file as it is. */
  if (status == CFGCODEC_OK) status = cfgcodec_check_file(enc_path, 0, NULL);
  if (status == CFGCODEC_OK) status = cfgcodec_decode_file(enc_path, out_path, key, CFGCODEC_NO_SYNC, NULL);
  if (status != CFGCODEC_OK) return fail("files", status);
  file = fopen(out_path, "rb");
  if (file == NULL) return fail(out_path, CFGCODEC_INPUT_UNREADABLE);
  /* The buffer is larger than the text, so extra bytes in the file show up as a wrong length. */
  back_size = fread(back, 1, sizeof back, file);
  fclose(file);
  if (back_size != strlen(plain) || memcmp(back, plain, back_size) != 0) return fail("file", CFGCODEC_OK);

  /* The text has "Net" and "Timeout"; the lower-case names must find them. */
  status = cfgcodec_ini_get(plain, strlen(plain), "net", 3, "timeout", 7, 0, &value, &size);
  if (status != CFGCODEC_OK) return fail("get", status);
  if (size != 2 || memcmp(value, "30", 2) != 0) return fail("value", CFGCODEC_OK);
  cfgcodec_free(value);
  puts("ok");
  return 0;
}
