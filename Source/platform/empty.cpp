// Anchor of the platform shared library; its content comes from the area archives.
