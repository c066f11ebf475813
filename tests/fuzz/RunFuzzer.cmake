# Runs one fuzz target over a scratch copy of its seed corpus, so a run never
# writes into the source tree.
#   cmake -DFUZZER=<binary> -DSEEDS=<corpus folder> -DSCRATCH=<folder> -DSECONDS=<n> -P RunFuzzer.cmake
# CTest's brief runs start from the seeds each time. With CFGCODEC_FUZZ_SECONDS
# set in the environment (as `make fuzz` does) the run lasts that long instead
# and works in <SCRATCH>-long, whose corpus is kept and grows from run to run.
# With CFGCODEC_FUZZ_FORKS set to more than 1 the target runs in libFuzzer's
# fork mode over that many processes, so one target uses every core. Either
# way the run's log, a one-line summary and any failing input stay in the
# scratch folder.
foreach(var FUZZER SEEDS SCRATCH SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunFuzzer.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(target "${FUZZER}" NAME)

if(DEFINED ENV{CFGCODEC_FUZZ_SECONDS})
  set(SECONDS "$ENV{CFGCODEC_FUZZ_SECONDS}")
  set(SCRATCH "${SCRATCH}-long")
else()
  file(REMOVE_RECURSE "${SCRATCH}")
endif()
file(REMOVE_RECURSE "${SCRATCH}/artifacts")
file(MAKE_DIRECTORY "${SCRATCH}/corpus" "${SCRATCH}/artifacts")
file(GLOB seeds "${SEEDS}/*")
if(seeds)
  file(COPY ${seeds} DESTINATION "${SCRATCH}/corpus")
endif()

set(forks "")
if(DEFINED ENV{CFGCODEC_FUZZ_FORKS} AND "$ENV{CFGCODEC_FUZZ_FORKS}" GREATER 1)
  set(forks "-fork=$ENV{CFGCODEC_FUZZ_FORKS}")
endif()

string(TIMESTAMP started "%s" UTC)
execute_process(
  COMMAND "${FUZZER}" ${forks} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${SCRATCH}/artifacts/
          "${SCRATCH}/corpus"
  WORKING_DIRECTORY "${SCRATCH}"
  RESULT_VARIABLE status
  OUTPUT_FILE "${SCRATCH}/fuzz.log"
  ERROR_FILE "${SCRATCH}/fuzz.log")

string(TIMESTAMP ended "%s" UTC)
math(EXPR elapsed "${ended} - ${started}")
file(READ "${SCRATCH}/fuzz.log" log)
string(REGEX MATCH "stat::number_of_executed_units: ([0-9]+)" unused "${log}")
set(runs "${CMAKE_MATCH_1}")
if(runs STREQUAL "")
  # Fork mode prints no final stats; its last progress line has the total.
  string(REGEX MATCHALL "\n#([0-9]+): cov" progress "${log}")
  if(progress)
    list(GET progress -1 last)
    string(REGEX REPLACE "[^0-9]" "" runs "${last}")
  endif()
endif()
file(GLOB corpus "${SCRATCH}/corpus/*")
list(LENGTH corpus corpusSize)
file(GLOB found "${SCRATCH}/artifacts/*")
if(status EQUAL 0)
  set(verdict "nothing found")
else()
  set(verdict "FAILED (status ${status}), inputs in ${SCRATCH}/artifacts: ${found}")
endif()
set(summary "${target}: ${runs} runs in ${elapsed} s, corpus ${corpusSize} inputs, ${verdict}")
file(WRITE "${SCRATCH}/summary.txt" "${summary}\n")
message("${summary}")
if(NOT status EQUAL 0)
  string(LENGTH "${log}" logLength)
  if(logLength GREATER 6000)
    math(EXPR from "${logLength} - 6000")
    string(SUBSTRING "${log}" ${from} -1 log)
  endif()
  message(FATAL_ERROR "${log}")
endif()
