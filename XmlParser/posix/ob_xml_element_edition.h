// The element's tree item and interface side in tamboro's build: with base
// paths.
#pragma once

#include "ob_xml_element_paths.h"

using CXmlElementEdition = CXmlElementPaths;
