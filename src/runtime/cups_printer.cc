#include "runtime/cups_printer.h"

#include <cups/cups.h>

#include "base/latin1.h"

namespace kex::ui {
namespace {

using namespace kex::literals;

// True when the destination takes jobs now: not stopped (IPP printer-state
// 5) and accepting jobs.
bool ready(const cups_dest_t& d) {
  // An option the scheduler leaves out counts as no objection: a destination that reports neither
  // its state nor whether it accepts jobs is taken as ready.
  const char* state = cupsGetOption("printer-state", d.num_options, d.options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", d.num_options, d.options);
  if (state && std::string_view(state) == "5") return false;
  if (accepting && std::string_view(accepting) == "false") return false;
  return true;
}

// Why the destination takes no jobs now, in the scheduler's own words (its
// printer-state-reasons, such as "paused", and printer-state-message).
Status readiness(const cups_dest_t& d) {
  if (ready(d)) return {};
  const char* state = cupsGetOption("printer-state", d.num_options, d.options);
  const char* reasons = cupsGetOption("printer-state-reasons", d.num_options, d.options);
  const char* message = cupsGetOption("printer-state-message", d.num_options, d.options);
  std::string why = state && std::string_view(state) == "5" ? "detenida" : "no acepta trabajos";
  if (reasons && *reasons && std::string_view(reasons) != "none") {
    why += std::string(" (") + reasons + ")";
  }
  if (message && *message) why += std::string(": ") + message;
  return {FailureKind::kRefused, "Impresora " + utf8ToLatin1(d.name) + ": " + utf8ToLatin1(why)};
}

// No destination at all and an error from the scheduler: no scheduler
// answers (none running, or CUPS_SERVER names a wrong one).
Status schedulerAnswered(int destinations) {
  if (destinations > 0 || cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return {};
  return {FailureKind::kUnsupported,
          std::string("No responde el servidor de impresión (CUPS) en "_l1) +
              utf8ToLatin1(cupsServer()) + ": " + utf8ToLatin1(cupsLastErrorString())};
}

// Spools the parts as one document of a new job in the given format;
// false (the job cancelled) when any step fails.
bool spool(const char* name, std::string_view job_title, const char* format,
           const std::vector<std::string>& parts) {
  const std::string title = latin1ToUtf8(job_title);
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name, title.c_str(), 0, nullptr);
  if (job <= 0) return false;
  bool ok = false;
  // The final 1 marks this as the job's last document, so the scheduler waits for no other.
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name, job, "listado", format, 1) ==
      HTTP_STATUS_CONTINUE) {
    bool written = true;
    for (const std::string& part : parts) {
      if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, part.data(), part.size()) !=
          HTTP_STATUS_CONTINUE) {
        written = false;
        break;
      }
    }
    // Finishing stands before the test of `written` so that it runs even after a failed write: the
    // request opened by cupsStartDocument has to be ended on the shared connection.
    ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, name) == IPP_STATUS_OK && written;
  }
  if (!ok) cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
  return ok;
}

}  // namespace

std::vector<CupsDestination> cupsDestinations() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<CupsDestination> out;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    std::string shown = d.name;
    if (d.instance) shown += std::string("/") + d.instance;
    if (d.is_default) shown += " (predeterminada)";
    const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
    out.push_back({d.name, std::move(shown), uri ? uri : ""});
  }
  cupsFreeDests(count, dests);
  return out;
}

bool cupsPrintLines(const std::string& name, std::string_view job_title,
                    const std::vector<std::string>& latin1_lines) {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // A null name asks for the default destination; the result is null when nothing matches, and
  // points into `dests` otherwise.
  cups_dest_t* dest = cupsGetDest(name.empty() ? nullptr : name.c_str(), nullptr, count, dests);
  // The destination's own name: the list is freed before the job ends.
  const std::string chosen = dest ? dest->name : "";
  std::vector<std::string> utf8_lines;
  for (const std::string& line : latin1_lines) utf8_lines.push_back(latin1ToUtf8(line) + "\n");
  const bool ok =
      dest && ready(*dest) && spool(chosen.c_str(), job_title, CUPS_FORMAT_TEXT, utf8_lines);
  cupsFreeDests(count, dests);
  return ok;
}

Status cupsPrintRaw(const std::string& name, std::string_view job_title, std::string_view bytes) {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  const Status answered = schedulerAnswered(count);
  cups_dest_t* dest = cupsGetDest(name.empty() ? nullptr : name.c_str(), nullptr, count, dests);
  const std::string chosen = dest ? dest->name : "";
  Status outcome = answered;
  if (outcome.ok() && !dest) {
    outcome = Status(FailureKind::kNotFound,
                     name.empty() ? "No hay impresora predeterminada"
                                  : "Impresora " + utf8ToLatin1(name) + ": no existe");
  }
  if (outcome.ok()) outcome = readiness(*dest);
  if (outcome.ok() && !spool(chosen.c_str(), job_title, CUPS_FORMAT_RAW, {std::string(bytes)})) {
    outcome = Status(FailureKind::kRefused,
                     "Impresora " + utf8ToLatin1(chosen) +
                         ": el trabajo no se pudo enviar: " + utf8ToLatin1(cupsLastErrorString()));
  }
  cupsFreeDests(count, dests);
  return outcome;
}

}  // namespace kex::ui
