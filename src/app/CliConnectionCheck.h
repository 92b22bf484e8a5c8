#pragma once

// `test-connection`: Tidewell, then the LIMS, one result line each; 0 when both connect, else 1.
int RunTestConnectionCommand();
