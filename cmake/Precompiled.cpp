// The one file of each precompiled-header target (cmake/Precompiled.cmake): the header is its product.
