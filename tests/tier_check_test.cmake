# Runs cmake/check_tiers.cmake over small trees, one per case, and compares what it says:
#   cmake -DSOURCE_DIR=<repository root> -DWORK_DIR=<scratch folder> -P tier_check_test.cmake
cmake_minimum_required(VERSION 3.25)

# tier of the checked files | the files, each "path>include,include" (separated by spaces) |
# the error it must give ("" = none), as a regular expression one of its error lines matches;
# "." stands for each ";" of the message, which would split the list. Each file's includes
# start on line 3, after a system header the check leaves alone.
set(cases
  "platform|internal/util/a.h>internal/db/postgres.h|"
  "platform|internal/util/a.h>internal/handler/x.h|^internal/util/a.h:3: error: includes \"internal/handler/x.h\" of the api tier. the platform tier may include only platform$"
  "platform|config/config.cpp>internal/http/http.h|^config/config.cpp:3: error: includes \"internal/http/http.h\" of the http tier"
  "http|internal/http/a.cpp>internal/contract/response.h|of the domain tier. the http tier may include only platform, http$"
  "domain|internal/service/a.cpp>internal/http/envelope.h|"
  "domain|internal/contract/a.h>internal/http/binding.h|"
  "domain|internal/processor/a.cpp>internal/http/binding.h|includes \"internal/http/binding.h\". entities, models, repositories, processors and mappers never see HTTP"
  "domain|internal/repository/a.h>internal/http/http.h|never see HTTP"
  "domain|internal/processor/a.cpp>internal/util/paging.h|"
  "domain|internal/repository/a.h>internal/service/s.h|"
  "domain|internal/entities/a.h>internal/middleware/m.h|of the api tier. the domain tier may include only platform, http, domain$"
  "api|internal/middleware/a.cpp>internal/app/app.h|of the app tier. the api tier may include only platform, http, domain, api$"
  "app|internal/app/a.cpp>internal/handler/x.h|"
  "app|cmd/server/main.cpp>internal/app/app.h|"
  "domain|internal/service/a.cpp>internal/reports/r.h|includes \"internal/reports/r.h\", which is in no tier"
  # The line of the wrong include among others.
  "domain|internal/processor/a.cpp>internal/util/paging.h,internal/db/postgres.h,internal/http/http.h|^internal/processor/a.cpp:5: error: includes \"internal/http/http.h\""
  # Through other headers: the chain is named, from the file to the header it must not reach.
  "domain|internal/repository/payment_repository.h>internal/models/order.h internal/models/order.h>internal/contract/order.h internal/contract/order.h>internal/http/envelope.h|^internal/repository/payment_repository.h:3: error: includes \"internal/models/order.h\", which reaches \"internal/http/envelope.h\" \\(internal/repository/payment_repository.h -> internal/models/order.h -> internal/contract/order.h -> internal/http/envelope.h\\). entities, models, repositories, processors and mappers never see HTTP$"
  "domain|internal/mappers/m.h>internal/util/a.h,internal/contract/c.h internal/contract/c.h>internal/util/b.h internal/util/b.h>internal/http/reply.h|^internal/mappers/m.h:4: error: includes \"internal/contract/c.h\", which reaches \"internal/http/reply.h\" \\(internal/mappers/m.h -> internal/contract/c.h -> internal/util/b.h -> internal/http/reply.h\\)"
  "platform|internal/util/a.h>internal/util/b.h internal/util/b.h>internal/handler/x.h|^internal/util/a.h:3: error: includes \"internal/util/b.h\", which reaches \"internal/handler/x.h\" \\(internal/util/a.h -> internal/util/b.h -> internal/handler/x.h\\) of the api tier. the platform tier may include only platform$"
  "domain|internal/service/s.h>internal/contract/c.h internal/contract/c.h>internal/util/u.h internal/util/u.h>internal/reports/r.h|^internal/service/s.h:3: error: includes \"internal/contract/c.h\", which reaches \"internal/reports/r.h\" .*, which is in no tier"
  # Folders that may see HTTP pass it on to each other; headers that include each other end.
  "domain|internal/service/s.h>internal/contract/c.h internal/contract/c.h>internal/http/envelope.h|"
  "domain|internal/processor/a.h>internal/processor/b.h internal/processor/b.h>internal/processor/a.h,internal/util/paging.h|"
  "domain|internal/processor/a.h>internal/processor/b.h internal/processor/b.h>internal/processor/a.h,internal/contract/c.h internal/contract/c.h>internal/http/http.h|^internal/processor/a.h:3: error: includes \"internal/processor/b.h\", which reaches \"internal/http/http.h\" \\(internal/processor/a.h -> internal/processor/b.h -> internal/contract/c.h -> internal/http/http.h\\)"
)

# Writes the files of a case under `root`.
function(write_tree root layout)
  string(REPLACE " " ";" files "${layout}")
  foreach(file IN LISTS files)
    string(REPLACE ">" ";" pair "${file}")
    list(GET pair 0 path)
    list(GET pair 1 includes)
    string(REPLACE "," ";" includes "${includes}")
    set(text "#pragma once\n#include <string>\n")
    foreach(include IN LISTS includes)
      string(APPEND text "#include \"${include}\"\n")
    endforeach()
    file(WRITE ${root}/${path} "${text}")
  endforeach()
endfunction()

# Runs the check; `said` gets its output, `status` its exit status.
function(run_check root tier stamp)
  set(stamp_arg "")
  if(stamp)
    set(stamp_arg -DSTAMP=${stamp})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DTIER=${tier} ${stamp_arg}
            -P ${SOURCE_DIR}/cmake/check_tiers.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}${err}" text)
  string(REPLACE ";" "." text "${text}")  # a ";" would split the text where it is passed on
  set(said "${text}" PARENT_SCOPE)
  set(status ${result} PARENT_SCOPE)
endfunction()

# Whether one of the error lines of `said` matches `expected`.
function(has_error_line said expected out)
  string(REGEX MATCHALL "[^\n]*error:[^\n]*" lines "${said}")
  set(found FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "${expected}")
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(failures "")
set(index 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 tier)
  list(GET fields 1 layout)
  list(LENGTH fields n)
  set(expected "")
  if(n GREATER 2)
    list(GET fields 2 expected)
  endif()

  math(EXPR index "${index} + 1")
  set(root ${WORK_DIR}/case${index})
  file(REMOVE_RECURSE ${root})
  write_tree(${root} "${layout}")
  run_check(${root} ${tier} "")

  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      string(APPEND failures "  ${layout}: refused, want accepted:\n${said}\n")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "  ${layout}: accepted, want refused\n")
  else()
    has_error_line("${said}" "${expected}" found)
    if(NOT found)
      string(APPEND failures "  ${layout}: said\n${said}\n  want a line matching \"${expected}\"\n")
    endif()
  endif()
endforeach()

# A build keeps each file's includes from the last run: an edit made right after a passing run
# is still seen.
set(root ${WORK_DIR}/cached)
file(REMOVE_RECURSE ${root})
write_tree(${root} "internal/repository/r.h>internal/models/m.h internal/models/m.h>internal/util/paging.h")
run_check(${root} domain ${root}/domain.checked)
if(NOT status EQUAL 0)
  string(APPEND failures "  cached tree: refused, want accepted:\n${said}\n")
endif()
write_tree(${root} "internal/models/m.h>internal/util/paging.h,internal/http/binding.h")
run_check(${root} domain ${root}/domain.checked)
has_error_line("${said}" "^internal/repository/r.h:3: error: includes \"internal/models/m.h\", which reaches \"internal/http/binding.h\"" found)
if(status EQUAL 0 OR NOT found)
  string(APPEND failures "  cached tree after an edit: said\n${said}\n  want the chain r.h -> m.h -> binding.h refused\n")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

if(failures)
  message(FATAL_ERROR "the include check judged wrongly:\n${failures}")
endif()
