// TEMPORARY (see ../stopgap.h): flock lives in the forced header.
#pragma once
