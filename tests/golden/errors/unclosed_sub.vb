Module M
Sub S()
x = 1
