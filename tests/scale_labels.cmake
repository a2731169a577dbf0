# Read by ctest after the discovered reliability tests: the cases that start set-ups of
# several processes are labelled "scale" as well as "reliability".
foreach(test IN LISTS korvel_scale_tests)
  set_tests_properties("${test}" PROPERTIES LABELS "reliability;scale")
endforeach()
