# Makes a generated client header includable from C++: an argument may be
# named after a C++ keyword ("namespace" in the layer shell), which C allows.
# Only parameter names change; the protocol on the wire stays the same.
file(READ "${HEADER}" text)
foreach(word namespace class delete new template this operator)
  string(REGEX REPLACE "([ *(,])${word}([,)])" "\\1${word}_\\2" text "${text}")
endforeach()
file(WRITE "${HEADER}" "${text}")
