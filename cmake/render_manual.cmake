# Renders a manual page as plain text for the Windows package: mandoc's
# terminal output with its overstrike emphasis removed.
execute_process(COMMAND "${MANDOC}" -Tascii "${PAGE}" OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mandoc failed on ${PAGE}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
