// Placeholder unit while the folder has no message files.
