#!/usr/bin/env bash
# seams.sh SOURCE_DIR
# The operating system and the outside libraries are reached through the
# layer that owns each, never around it:
#   - programs are started in src/platform/process.cc only;
#   - the clock is read in src/platform/clock.cc only;
#   - ODBC appears only inside the data layer, in its sources and internal
#     headers, so no public header names an ODBC type, and src/sql makes no
#     ODBC call;
#   - each outside library's headers are included by its own layers only.
# Every finding is printed with its file and line; any finding fails.
set -uo pipefail
src=$1/src
failed=0

# only_in PATTERN ALLOWED_REGEX WHAT: lines of src/ matching PATTERN outside
# the files whose path matches ALLOWED_REGEX are findings.
only_in() {
  local pattern=$1 allowed=$2 what=$3 hits
  # Comments may name what the code must not do: only code counts.
  hits=$(cd "$src/.." && grep -rnE --include='*.cc' --include='*.h' "$pattern" src |
         grep -vE "^($allowed):" |
         PATTERN=$pattern perl -ne 'my ($f, $l, $c) = split(/:/, $_, 3); $c =~ s{//.*}{};
                                   print if $c =~ /$ENV{PATTERN}/' || true)
  if [ -n "$hits" ]; then
    echo "FAIL $what:"
    echo "$hits"
    failed=1
  else
    echo "ok   $what"
  fi
}

only_in '(^|[^A-Za-z0-9_.>])(fork|vfork|execl|execlp|execle|execv|execvp|execve|posix_spawnp?|popen|system)[[:space:]]*\(|QProcess' \
  'src/platform/process\.cc' 'programs are started only by the platform runner'
only_in 'std::time\(|[^a-z_]time\(nullptr\)|_clock::now\(|clock_gettime|gettimeofday|QDateTime::current|QTime::current' \
  'src/platform/clock\.cc' 'the clock is read only by the platform clock'

data_internal=$(sed -n '/INTERNAL/,/SOURCES/p' "$src/data/CMakeLists.txt" |
                grep -oE '[a-z0-9_]+\.h' | sed 's|^|src/data/|; s|\.|\\.|' | paste -sd'|')
only_in '#include <(sql|sqlext|sqltypes|sqlucode|odbcinst)\.h>|SQLH(ENV|DBC|STMT|ANDLE|DESC)' \
  "src/data/[a-z0-9_]+\.cc${data_internal:+|$data_internal}" 'ODBC only inside the data layer'

only_in '#include <curl/' 'src/mail/[a-z0-9_]+\.cc|src/cfe/services/[a-z0-9_]+\.cc' 'libcurl only in mail and the web-service clients'
only_in '#include <openssl/' 'src/cfe/pki/[a-z0-9_]+\.(cc|h)' 'OpenSSL only in certificates and signing'
only_in '#include <libxml/' 'src/cfe/objects/[a-z0-9_]+\.(cc|h)' 'libxml2 only in the XML data objects'
only_in '#include <(qrencode|png|jpeglib)\.h>' 'src/cfe/pki/[a-z0-9_]+\.cc' 'the QR image libraries only in certificates and signing'
only_in '#include <zip\.h>' 'src/report/[a-z0-9_]+\.cc' 'libzip only in the report'
only_in '#include <Q[A-Za-z]+>|#include <Qt' 'src/ui/qt/[a-z0-9_]+\.(cc|h)' 'Qt only in the Qt adapters'
exit $failed
