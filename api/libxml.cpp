#include "libxml.h"

#include <libxml/parser.h>
#include <libxml/relaxng.h>
#include <libxml/xmlschemastypes.h>

namespace quilvane::detail {

void initialise_libxml() {
  // A function-local static runs the set-up once, whichever thread comes first.
  static const bool initialised = (xmlInitParser(), xmlRelaxNGInitTypes(), xmlSchemaInitTypes(), true);
  (void)initialised;
}

}  // namespace quilvane::detail
