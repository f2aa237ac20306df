# cmake -P ExpectNotMeasured.cmake -- [EMULATOR...] measurement-benchmarks
#
# Runs the benchmarks without their servers and passes only when the run
# fails as it must: exit status 1, and standard error naming every benchmark
# that needs a server but not the decode benchmark, which needs none.
set(command "")
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE ${last})
  if(seen_separator)
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "usage: cmake -P ExpectNotMeasured.cmake -- [EMULATOR...] measurement-benchmarks")
endif()

execute_process(COMMAND ${command} --quick --without-server
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}")
message("---- standard error:\n${errors}")

set(faults "")
if(NOT status STREQUAL "1")
  list(APPEND faults "exit status ${status}, not 1")
endif()
foreach(heading "1. One CAN transaction" "2b. 64 MiB arriving" "3. Cancel round trip" "4. CPU time of the idle"
                "5. Resistivity imaging")
  string(FIND "${errors}" "measurement-benchmarks: ${heading}" at)
  if(at LESS 0)
    list(APPEND faults "standard error does not name \"${heading}\"")
  endif()
endforeach()
string(FIND "${errors}" "not measured in full: 1. One CAN transaction" at)
if(at LESS 0)
  list(APPEND faults "no closing line listing the benchmarks not measured")
endif()
string(FIND "${errors}" "measurement-benchmarks: 2a." at)
if(NOT at LESS 0)
  list(APPEND faults "standard error names the decode benchmark, which needs no server")
endif()
if(faults)
  list(JOIN faults "; " text)
  message(FATAL_ERROR "${text}")
endif()
