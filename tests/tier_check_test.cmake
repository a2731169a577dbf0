# Runs cmake/check_tiers.cmake over small trees, one per case, and compares what it says:
#   cmake -DSOURCE_DIR=<repository root> -DWORK_DIR=<scratch folder> -P tier_check_test.cmake
cmake_minimum_required(VERSION 3.25)

# tier of the checked file | the file | what it includes | the error it must give ("" = none),
# as a regular expression; "." stands for each ";" of the message, which would split the list
set(cases
  "platform|internal/util/a.h|internal/db/postgres.h|"
  "platform|internal/util/a.h|internal/handler/x.h|internal/util/a.h:3: error: includes \"internal/handler/x.h\" of the api tier. the platform tier may include only platform$"
  "platform|config/config.cpp|internal/http/http.h|config/config.cpp:3: error: includes \"internal/http/http.h\" of the http tier"
  "http|internal/http/a.cpp|internal/contract/response.h|of the domain tier. the http tier may include only platform, http$"
  "domain|internal/service/a.cpp|internal/http/envelope.h|"
  "domain|internal/contract/a.h|internal/http/binding.h|"
  "domain|internal/processor/a.cpp|internal/http/binding.h|includes \"internal/http/binding.h\". entities, models, repositories, processors and mappers never see HTTP"
  "domain|internal/repository/a.h|internal/http/http.h|never see HTTP"
  "domain|internal/processor/a.cpp|internal/util/paging.h|"
  "domain|internal/repository/a.h|internal/service/s.h|"
  "domain|internal/entities/a.h|internal/middleware/m.h|of the api tier. the domain tier may include only platform, http, domain$"
  "api|internal/middleware/a.cpp|internal/app/app.h|of the app tier. the api tier may include only platform, http, domain, api$"
  "app|internal/app/a.cpp|internal/handler/x.h|"
  "app|cmd/server/main.cpp|internal/app/app.h|"
  "domain|internal/service/a.cpp|internal/reports/r.h|includes \"internal/reports/r.h\", which is in no tier"
)

set(failures "")
set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 tier)
  list(GET fields 1 file)
  list(GET fields 2 target)
  list(LENGTH fields n)
  set(expected "")
  if(n GREATER 3)
    list(GET fields 3 expected)
  endif()

  math(EXPR index "${index} + 1")
  set(root ${WORK_DIR}/case${index})
  file(REMOVE_RECURSE ${root})
  # The wrong include sits on line 3, after a system header the check leaves alone.
  file(WRITE ${root}/${file} "#pragma once\n#include <string>\n#include \"${target}\"\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DTIER=${tier} -P ${SOURCE_DIR}/cmake/check_tiers.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}${err}" said)

  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failures "  ${file} -> ${target}: refused, want accepted:\n${said}\n")
    endif()
  else()
    set(first_line "")
    string(REGEX MATCH "[^\n]*error:[^\n]*" first_line "${said}")
    if(status EQUAL 0)
      string(APPEND failures "  ${file} -> ${target}: accepted, want refused\n")
    elseif(NOT first_line MATCHES "${expected}")
      string(APPEND failures "  ${file} -> ${target}: said \"${first_line}\", want \"${expected}\"\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

if(failures)
  message(FATAL_ERROR "the include check judged wrongly:\n${failures}")
endif()
