// Figures and reports live in this folder.
