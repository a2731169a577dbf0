# Refuses an include that goes from a tier to a tier above it (cmake/tiers.cmake), and an
# include of HTTP from the folders that must not see it. Run as a build step of every library:
#
#   cmake -DROOT=<repository root> -DTIER=<tier> [-DSTAMP=<file>] -P cmake/check_tiers.cmake
#
# Fails with one line per wrong include, "path:line: error: ...", and writes STAMP on success.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/tiers.cmake)

if(NOT ROOT OR NOT TIER)
  message(FATAL_ERROR "check_tiers.cmake needs -DROOT=<repository root> -DTIER=<tier>")
endif()
list(FIND KORVEL_TIERS ${TIER} own_rank)
if(own_rank LESS 0)
  message(FATAL_ERROR "check_tiers.cmake: unknown tier \"${TIER}\" (tiers: ${KORVEL_TIERS})")
endif()

# The tiers a file of this tier may include, for the messages.
list(SUBLIST KORVEL_TIERS 0 ${own_rank} below)
list(APPEND below ${TIER})
list(JOIN below ", " allowed)

korvel_tier_files(${ROOT} ${TIER} files)
set(problems "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel ${ROOT} ${file})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  if(NOT includes)
    continue()
  endif()

  set(no_http FALSE)
  foreach(dir IN LISTS KORVEL_NO_HTTP_DIRS)
    string(FIND "${rel}" "${dir}/" at)
    if(at EQUAL 0)
      set(no_http TRUE)
    endif()
  endforeach()

  file(READ ${file} text)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
    if(NOT target MATCHES "^(internal|config|cmd)/")
      continue()  # a system or third-party header
    endif()
    korvel_tier_of(${target} target_tier)
    set(why "")
    if(target_tier STREQUAL "")
      set(why "includes \"${target}\", which is in no tier (cmake/tiers.cmake)")
    else()
      list(FIND KORVEL_TIERS ${target_tier} target_rank)
      if(target_rank GREATER own_rank)
        set(why "includes \"${target}\" of the ${target_tier} tier; the ${TIER} tier may include only ${allowed}")
      elseif(no_http AND target MATCHES "^internal/http/")
        set(why "includes \"${target}\"; entities, models, repositories, processors and mappers never see HTTP")
      endif()
    endif()
    if(why)
      # The line number, for editors that jump to "path:line:".
      string(FIND "${text}" "${line}" offset)
      string(SUBSTRING "${text}" 0 ${offset} before)
      string(REGEX MATCHALL "\n" newlines "${before}")
      list(LENGTH newlines number)
      math(EXPR number "${number} + 1")
      string(APPEND problems "${rel}:${number}: error: ${why}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  # Printed as they are (a fatal message would wrap them), then the failure itself.
  message(NOTICE "${problems}")
  message(FATAL_ERROR "wrong includes in the ${TIER} tier (above): a file includes only its own tier and the tiers below it (cmake/tiers.cmake); move what both sides need down")
endif()
if(STAMP)
  file(WRITE ${STAMP} "")
endif()
