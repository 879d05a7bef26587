// The file listing.
#pragma once

// Lists the database's files, on a thread of its own.
void ListFilesWorker();
