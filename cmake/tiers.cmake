# The tiers of the code, lowest first. Each tier is one library; a file may include files of
# its own tier and of the tiers below it, never of a tier above (check_tiers.cmake refuses such
# an include at build time). A folder belongs to exactly one tier; every file in it, present or
# added later, is part of that tier's library.
#
#   platform  configuration, logging, small utilities, constants, the database pool, the object
#             store client, the request context
#   http      the service's own request and reply types, the router engine, the reply writers,
#             request binding
#   domain    records, request rules and the layers from repository up to service
#   api       handlers, middleware, the route table and the API document
#   app       the composition root (construction, the server) and the entry
#             point
set(KORVEL_TIERS platform http domain api app)

set(KORVEL_TIER_platform_DIRS
  config internal/logger internal/util internal/constants internal/db internal/client
  internal/appcontext)
set(KORVEL_TIER_http_DIRS internal/http)
set(KORVEL_TIER_domain_DIRS
  internal/entities internal/contract internal/models internal/repository internal/validator
  internal/processor internal/service internal/transformer internal/mappers)
set(KORVEL_TIER_api_DIRS internal/handler internal/middleware internal/router)
set(KORVEL_TIER_app_DIRS internal/app cmd)

# Folders of the domain tier that never see HTTP: they work on records and the database only.
set(KORVEL_NO_HTTP_DIRS
  internal/entities internal/models internal/repository internal/processor internal/mappers)

# Sets `out` to the tier of a repository-relative path ("internal/db/postgres.h"), or to ""
# when its folder belongs to no tier.
function(korvel_tier_of path out)
  set(found "")
  foreach(tier IN LISTS KORVEL_TIERS)
    foreach(dir IN LISTS KORVEL_TIER_${tier}_DIRS)
      string(LENGTH "${dir}/" n)
      string(SUBSTRING "${path}" 0 ${n} head)
      if(head STREQUAL "${dir}/")
        set(found ${tier})
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Sets `out` to every header and source of `tier` under `root`, as absolute paths.
function(korvel_tier_files root tier out)
  set(patterns "")
  foreach(dir IN LISTS KORVEL_TIER_${tier}_DIRS)
    list(APPEND patterns ${root}/${dir}/*.h ${root}/${dir}/*.cpp)
  endforeach()
  file(GLOB_RECURSE files ${patterns})
  set(${out} ${files} PARENT_SCOPE)
endfunction()
