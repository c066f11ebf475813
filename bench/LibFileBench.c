/* One whole-file operation through the C library, for bench/lib.sh to time
 * beside `cfgcodec encode --no-sync` and to measure its peak memory:
 *   cfgcodec_lib_file_bench encode|decode IN OUT   (built-in key, no sync) */
#include <cfgcodec.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  cfgcodec_status status;
  if (argc != 4 || (strcmp(argv[1], "encode") != 0 && strcmp(argv[1], "decode") != 0)) {
    fprintf(stderr, "usage: cfgcodec_lib_file_bench encode|decode INPUT OUTPUT\n");
    return 2;
  }
  if (strcmp(argv[1], "encode") == 0)
    status = cfgcodec_encode_file(argv[2], argv[3], cfgcodec_builtin_key(), CFGCODEC_NO_SYNC, NULL);
  else
    status = cfgcodec_decode_file(argv[2], argv[3], cfgcodec_builtin_key(), CFGCODEC_NO_SYNC, NULL);
  if (status != CFGCODEC_OK) {
    fprintf(stderr, "cfgcodec_lib_file_bench: %s: %s\n", argv[2], cfgcodec_strerror(status));
    return 1;
  }
  return 0;
}
