// kex-make-sdtdata FILE: writes the metadata table _sdtdata of the XML data
// objects from the class table built into libkex.
#include <exception>
#include <iostream>

#include "cfe/objects/sdt_metadata.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kex-make-sdtdata FILE\n";
    return 2;
  }
  try {
    kex::cfe::writeSdtData(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "kex-make-sdtdata: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
