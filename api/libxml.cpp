// libxml2's process-wide set-up: the one place any part of the program does it.
#include <libxml/parser.h>
#include <libxml/relaxng.h>
#include <libxml/xmlschemastypes.h>

#include <quilvane/quilvane.h>

namespace quilvane {

void initialise_libxml() {
  // A function-local static runs the set-up once, whichever thread comes first;
  // the type tables are the ones schema parsing registers.
  static const bool initialised = (xmlInitParser(), xmlRelaxNGInitTypes(), xmlSchemaInitTypes(), true);
  (void)initialised;
}

}  // namespace quilvane
