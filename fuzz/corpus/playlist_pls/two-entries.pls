[playlist]
NumberOfEntries=2
File1=input.pls
Title1=A
Length1=-1

File2=file:input.pls
Version=2
