// pdfimport's password options: --password PW, -upw PW and -opw PW as
// pdftotext has them, --password-file FILE (- for standard input) and the
// environment variable PDFIMPORT_PASSWORD, which keep the password out of
// the process list.
#ifndef TOOLS_PDFIMPORT_PASSWORD_OPTIONS_H
#define TOOLS_PDFIMPORT_PASSWORD_OPTIONS_H

#include "host/driver/passwords.h"

namespace pdfimport {

// The environment variable read when no option gives a password.
constexpr const char* kPasswordVariable = "PDFIMPORT_PASSWORD";

// Takes the password option at argv[*i] and its value into *passwords and
// moves *i to the value, whose bytes in argv are wiped. 1 when an option was
// taken, 0 when argv[*i] is not a password option, -1 when its value is
// missing or the password file cannot be read (the reason is printed).
int TakePasswordOption(int argc, char** argv, int* i, kord::Passwords* passwords);

// The password of PDFIMPORT_PASSWORD, when it is set, not empty, and no
// option gave one.
void TakePasswordFromEnvironment(kord::Passwords* passwords);

}  // namespace pdfimport

#endif
