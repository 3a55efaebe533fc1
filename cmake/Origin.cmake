# The origin is the text of an https URL of scheme and host only: no port, path,
# query or trailing slash. For development and tests an http origin on 127.0.0.1 or
# localhost with a port is accepted too.
function(brivane_check_origin value name)
  set(host "[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*")
  if(value MATCHES "^https://${host}$")
    return()
  endif()
  if(value MATCHES "^http://(127\\.0\\.0\\.1|localhost):[1-9][0-9]*$")
    string(REGEX REPLACE "^.*:" "" port "${value}")
    if(port LESS_EQUAL 65535)
      return()
    endif()
  endif()
  message(FATAL_ERROR
    "${name} must be an https origin of scheme and host only (no port, path or "
    "trailing slash), or http://127.0.0.1:PORT / http://localhost:PORT; got '${value}'")
endfunction()
