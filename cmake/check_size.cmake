# Fails when FILE is larger than LIMIT bytes.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${name} is ${size} bytes, over its budget of ${LIMIT}")
endif()
message(STATUS "${name}: ${size} bytes, within ${LIMIT}")
