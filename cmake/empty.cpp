// Deliverables are assembled from static libraries; this unit keeps CMake content.
