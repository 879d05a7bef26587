#include "app/listing.h"

// The file listing is not built yet.
void ListFilesWorker() {}
