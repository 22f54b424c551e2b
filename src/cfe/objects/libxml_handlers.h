// libxml2's process-wide handlers (the external entity loader, the generic
// and the structured error functions) set for one parse or validation and
// put back after it, however it ends. The generic messages, which libxml2
// would print on the terminal, are dropped: the structured function gets
// every error with its line.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace kex::cfe {

class LibxmlHandlers {
 public:
  LibxmlHandlers(xmlExternalEntityLoader loader, void* error_context,
                 xmlStructuredErrorFunc on_error)
      : loader_(xmlGetExternalEntityLoader()),
        generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlSetExternalEntityLoader(loader);
    xmlSetGenericErrorFunc(nullptr, dropped);
    xmlSetStructuredErrorFunc(error_context, on_error);
  }
  ~LibxmlHandlers() {
    xmlSetExternalEntityLoader(loader_);
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  LibxmlHandlers(const LibxmlHandlers&) = delete;
  LibxmlHandlers& operator=(const LibxmlHandlers&) = delete;

 private:
  static void dropped(void*, const char*, ...) {}

  xmlExternalEntityLoader loader_;
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

}  // namespace kex::cfe
